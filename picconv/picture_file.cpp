#include "picture_file.h"

#include "picconv_failure.h"
#include "standard_streams.h"
#include "gif_writer.h"

#include <algorithm>
#include <cstring>
#include <new>

const Palette default_palette = {
    {0, 0, 0},      {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},    {170, 0, 170},  {170, 170, 0},  {170, 170, 170},
    {85, 85, 85},   {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},  {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

namespace {

// Shared by every picture: the decoder allocates nothing per picture but the pixels.
PrefixEntry string_table[table_size];
uint8_t reversal_buffer[table_size];
// Two bytes past the 512 read let a code be taken from a three-byte window at any
// position; the bits beyond the data read are never used.
constexpr std::size_t input_size = 512;
uint8_t input_buffer[input_size + 2];

// Where a string made since the last clear already stands in the pixel buffer.
bool copyable[table_size];
uint32_t string_start[table_size];
uint16_t string_length[table_size];

uint32_t get_u24be(std::FILE* file)
{
    const uint32_t high = get_u8(file);
    const uint32_t middle = get_u8(file);
    const uint32_t low = get_u8(file);
    return high << 16 | middle << 8 | low;
}

void seek_to(std::FILE* file, uint32_t offset)
{
    begin_file_operation();
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
        fail_operation("fseek");
}

// Follows a code's prefixes to its root. A damaged stream can link entries into a
// loop; a chain longer than the table is one, and gives no root.
bool find_root(uint16_t code, uint16_t& root)
{
    for (int steps = 0; steps < table_size; ++steps) {
        if (string_table[code].prefix == no_prefix) {
            root = code;
            return true;
        }
        code = string_table[code].prefix;
    }
    return false;
}

}  // namespace

uint8_t get_u8(std::FILE* file)
{
    begin_file_operation();
    const int c = std::fgetc(file);
    if (c == EOF)
        fail_operation("fgetc");
    return static_cast<uint8_t>(c);
}

uint16_t get_u16le(std::FILE* file)
{
    const uint16_t low = get_u8(file);
    const uint16_t high = get_u8(file);
    return static_cast<uint16_t>(high << 8 | low);
}

void get_bytes(std::FILE* file, std::size_t count, void* destination)
{
    begin_file_operation();
    // A block of no bytes counts as not read: a colour map of no colours is damaged.
    if (count == 0 || std::fread(destination, 1, count, file) != count)
        fail_operation("fread");
}

std::vector<PictureEntry> load_directory(std::FILE* file)
{
    PictureHeader header{};
    get_u8(file);
    get_u8(file);
    get_u16le(file);
    header.picture_count = get_u16le(file);
    get_u16le(file);
    header.entry_size = get_u8(file);
    get_u8(file);
    get_u16le(file);
    get_u16le(file);
    get_u16le(file);

    print_out("Total number of images is %d.\n", static_cast<int>(header.picture_count));

    if (header.picture_count > max_directory_entries)
        fail_memory();
    std::vector<PictureEntry> entries;
    try {
        entries.assign(header.picture_count, PictureEntry{});
    } catch (const std::bad_alloc&) {
        fail_memory();
    }

    for (PictureEntry& entry : entries) {
        entry.number = static_cast<int16_t>(get_u16le(file));
        entry.width = static_cast<int16_t>(get_u16le(file));
        entry.height = static_cast<int16_t>(get_u16le(file));
        entry.flags = get_u16le(file);
        entry.data_offset = get_u24be(file);
        if (header.entry_size == 14) {
            entry.colour_map_offset = get_u24be(file);
        } else {
            get_u8(file);
            entry.colour_map_offset = 0;
        }
    }
    return entries;
}

uint16_t build_palette(std::FILE* file, const PictureEntry& entry, Palette& palette)
{
    std::memcpy(palette, default_palette, sizeof(Palette));
    uint16_t colours = palette_size;
    if (entry.colour_map_offset != 0) {
        seek_to(file, entry.colour_map_offset);
        const int count = std::min<int>(get_u8(file), max_map_colours);
        get_bytes(file, static_cast<std::size_t>(count) * 3, &palette[2]);
        colours = static_cast<uint16_t>(count + 2);
    }
    if (entry.flags & 1)
        palette[entry.flags >> 12] = RgbColour{0, 0, 0};
    return colours;
}

void convert_picture(std::FILE* file, const PictureEntry& entry)
{
    PictureImage image{};
    image.colours = build_palette(file, entry, image.palette);
    image.has_transparency = entry.flags & 1;
    image.transparent_index = image.has_transparency ? entry.flags >> 12 : 0;

    print_out("pic %03d   size %3d x %3d   %2d colours   colour map ", entry.number, entry.width, entry.height,
                image.colours);
    if (entry.colour_map_offset != 0)
        print_out("$%05lx", static_cast<unsigned long>(entry.colour_map_offset));
    else
        print_out("------");
    if (image.has_transparency)
        print_out("   transparent is %u\n", static_cast<unsigned>(image.transparent_index));
    else
        print_out("\n");

    if (entry.data_offset == 0)
        return;

    // The buffer holds width x height pixels, a signed product of the two signed fields: a
    // picture with one negative dimension cannot be allocated. The GIF fields are unsigned
    // 16-bit, so the file of a picture with both negative would claim the unsigned product,
    // which is always above the limit (2^30 pixels at least): that too is refused.
    const int32_t signed_pixels = int32_t{entry.width} * int32_t{entry.height};
    image.width = static_cast<uint16_t>(entry.width);
    image.height = static_cast<uint16_t>(entry.height);
    const uint32_t pixels = static_cast<uint32_t>(image.width) * image.height;
    if (signed_pixels < 0 || pixels > max_picture_pixels)
        fail_memory();
    try {
        image.pixels.assign(pixels, 0);
    } catch (const std::bad_alloc&) {
        fail_memory();
    }

    seek_to(file, entry.data_offset);
    unpack_pixels(file, image);
    // Image data that ends early (or is cut short by damage) still makes a whole
    // picture: the pixels never decoded stay colour 0. A GIF holding fewer pixels than
    // its size says is refused by strict decoders.
    image.pixel_count = static_cast<uint32_t>(image.pixels.size());
    emit_gif_file(entry.number, image);
}

uint16_t take_code(std::FILE* file, CodeReader& reader)
{
    if (reader.bits_left >= reader.code_width) {
        // The whole code is in the buffer: one window instead of a byte at a time.
        const unsigned at = reader.bit_position / 8u;
        const uint32_t window = input_buffer[at] | input_buffer[at + 1] << 8 | uint32_t{input_buffer[at + 2]} << 16;
        const uint16_t code = static_cast<uint16_t>(window >> (reader.bit_position % 8u) & ((1u << reader.code_width) - 1));
        reader.bits_left = static_cast<uint16_t>(reader.bits_left - reader.code_width);
        reader.bit_position = static_cast<uint16_t>(reader.bit_position + reader.code_width);
        if (reader.next_free_code == (1u << reader.code_width) - 1 && reader.code_width <= 11)
            ++reader.code_width;
        return code;
    }
    uint16_t result = 0;
    int wanted = reader.code_width;
    int shift = 0;
    while (wanted > 0) {
        if (reader.bits_left == 0) {
            begin_file_operation();
            const std::size_t got = std::fread(input_buffer, 1, input_size, file);
            if (got == 0)
                fail_operation("fread");
            reader.bits_left = static_cast<uint16_t>(got * 8);
            reader.bit_position = 0;
        }
        const int offset = reader.bit_position % 8;
        const int take = std::min(8 - offset, wanted);
        const int bits = (input_buffer[reader.bit_position / 8] >> offset) & ((1 << take) - 1);
        result = static_cast<uint16_t>(result | bits << shift);
        wanted -= take;
        shift += take;
        reader.bits_left = static_cast<uint16_t>(reader.bits_left - take);
        reader.bit_position = static_cast<uint16_t>(reader.bit_position + take);
    }
    // The width grows one code before the table reaches the next power of two, because
    // this code's own table entry is made after it is read.
    if (reader.next_free_code == (1u << reader.code_width) - 1 && reader.code_width <= 11)
        ++reader.code_width;
    return result;
}

// Three ways a damaged stream could run off its buffers, and what the decoder does:
// - more pixels than width x height: the pixels that fit are kept and decoding stops
//   there, so the picture is written as far as it goes;
// - new strings past code 4095 without a clear code: the table stays full (as in GIF),
//   no entry is made, and decoding goes on with the strings it has;
// - a code above the next free code: expanded from what its entry holds (a root, or a
//   string made before the last clear); such stale entries can link into a loop, and a
//   chain with no root within the table's size stops decoding.
// A clear code followed at once by the end code (or by another clear code) is taken as
// such, not expanded as a pixel string.
//
// Walking a prefix chain costs one step per pixel. A string made since the last clear
// from strings that are themselves sound (single pixels, or strings of this kind) also
// stands, whole and unchanged, in the pixels already decoded: the previous code's
// pixels and the first pixel after them. Such strings are copied from there; every
// other string (stale entries, loops, a table damaged in any way) is walked.
void unpack_pixels(std::FILE* file, PictureImage& image)
{
    for (uint16_t i = 0; i < table_size; ++i)
        string_table[i] = PrefixEntry{no_prefix, i};
    std::memset(copyable, 0, sizeof copyable);
    CodeReader reader{first_free_code, 0, 0, 9};
    uint16_t previous = 0;
    bool previous_whole = false;  // the previous code's pixels stand whole at previous_start
    std::size_t previous_start = 0;
    std::size_t previous_length = 0;
    const std::size_t capacity = image.pixels.size();
    uint8_t* const pixels = image.pixels.data();
    std::size_t count = 0;
    image.pixel_count = 0;

    const auto sound = [](uint16_t code) { return code < clear_code || copyable[code]; };

    uint16_t code = take_code(file, reader);
    for (;;) {
        if (code == end_code)
            break;
        bool after_clear = false;
        while (code == clear_code) {
            reader.code_width = 9;
            reader.next_free_code = first_free_code;
            std::memset(copyable, 0, sizeof copyable);
            code = take_code(file, reader);
            after_clear = true;
        }
        if (code == end_code)
            break;
        if (!after_clear) {
            const uint16_t free_code = reader.next_free_code;
            const uint16_t start = code == free_code ? previous : code;
            uint8_t first;
            if (start < clear_code) {
                first = static_cast<uint8_t>(start);
            } else if (copyable[start]) {
                first = pixels[string_start[start]];
            } else {
                uint16_t root;
                if (!find_root(start, root))
                    break;
                first = static_cast<uint8_t>(string_table[root].suffix);
            }
            if (free_code < table_size) {
                string_table[free_code] = PrefixEntry{previous, first};
                // The new string is the previous one and the first pixel of this code,
                // which follows it directly.
                copyable[free_code] = previous_whole && sound(previous) && (code == free_code || sound(code));
                string_start[free_code] = static_cast<uint32_t>(previous_start);
                string_length[free_code] = static_cast<uint16_t>(previous_length + 1);
                ++reader.next_free_code;
            }
        }
        previous = code;
        previous_start = count;
        previous_whole = false;

        if (code < clear_code) {
            if (count == capacity)
                break;
            pixels[count++] = static_cast<uint8_t>(code);
        } else if (copyable[code]) {
            const std::size_t length = string_length[code];
            if (length > capacity - count) {
                const uint8_t* from = pixels + string_start[code];
                while (count < capacity)
                    pixels[count++] = *from++;
                break;
            }
            // Forward, byte by byte: a string that ends with its own first pixel reads
            // the pixel it has just written.
            const uint8_t* from = pixels + string_start[code];
            uint8_t* to = pixels + count;
            if (string_start[code] + length <= count) {
                std::memcpy(to, from, length);
            } else {
                for (std::size_t i = 0; i < length; ++i)
                    to[i] = from[i];
            }
            count += length;
        } else {
            std::size_t length = 0;
            uint16_t walk = code;
            bool rooted = false;
            while (length < table_size) {
                reversal_buffer[length++] = static_cast<uint8_t>(string_table[walk].suffix);
                if (string_table[walk].prefix == no_prefix) {
                    rooted = true;
                    break;
                }
                walk = string_table[walk].prefix;
            }
            if (!rooted)
                break;
            if (length > capacity - count) {
                while (count < capacity)
                    pixels[count++] = reversal_buffer[--length];
                break;
            }
            while (length > 0)
                pixels[count++] = reversal_buffer[--length];
        }
        previous_whole = true;
        previous_length = count - previous_start;

        code = take_code(file, reader);
    }
    image.pixel_count = static_cast<uint32_t>(count);
}
