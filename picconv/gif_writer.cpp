#include "gif_writer.h"

#include "file_handle.h"
#include "picconv_failure.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#include <unistd.h>
#define ZTOOLS_REPLACE_IN_PLACE 1
#endif

namespace {

struct StringNode {
    uint16_t next;  // node index + 1; 0 ends the chain
    uint16_t prefix;
    uint16_t suffix;
    uint16_t code;
};

constexpr uint16_t bucket_count = 8192;
// One node per code the table can assign between two clear codes, so nodes come from
// a fixed pool and releasing them all is just forgetting them.
constexpr uint16_t node_capacity = 4096;

uint16_t bucket_heads[bucket_count];  // node index + 1; 0: empty bucket
StringNode node_pool[node_capacity];
uint16_t nodes_used = 0;

// The child each prefix was last extended to. In runs of one colour the same strings
// are extended again and again, and one look here saves walking a chain.
struct LastChild {
    uint16_t code;  // 0: none
    uint16_t byte;
};
LastChild last_child[4096];

// Strings of one pixel value repeated: run_length[code] is j when the code's string is
// j times run_value[code], else 0; run_codes[v][j - 1] is the code of j times v. The
// table holds every prefix of each of its strings, so a run of v in the picture extends
// such a string by as many pixels as the run and the table allow, in one step instead
// of one look-up a pixel.
uint16_t run_length[4096];
uint8_t run_value[4096];
std::vector<uint16_t> run_codes[256];

void reset_runs(uint16_t clear)
{
    for (uint16_t value = 0; value < clear; ++value) {
        run_length[value] = 1;
        run_value[value] = static_cast<uint8_t>(value);
        run_codes[value].assign(1, value);
    }
}

void note_run(uint16_t prefix, uint8_t byte, uint16_t code)
{
    if (run_length[prefix] != 0 && run_value[prefix] == byte) {
        run_length[code] = static_cast<uint16_t>(run_length[prefix] + 1);
        run_value[code] = byte;
        run_codes[byte].push_back(code);
    } else {
        run_length[code] = 0;
    }
}

// Reused for every sub-block and never cleared: put_code clears the bits it fills.
uint8_t sub_block[256 + 2];  // two spare bytes: a code is put through a three-byte window

// Converting again into the same directory is the common case. Emptying an existing
// file makes some file systems (ext4) write its old blocks out when it is closed, which
// costs more than converting a small picture; writing over it and cutting it to the new
// length replaces it just the same. *in_place says which way the file was opened.
std::FILE* open_output(const char* name, bool* in_place)
{
    *in_place = false;
#ifdef ZTOOLS_REPLACE_IN_PLACE
    struct stat status;
    if (::stat(name, &status) == 0 && S_ISREG(status.st_mode)) {
        if (std::FILE* existing = std::fopen(name, "r+b")) {
            *in_place = true;
            return existing;
        }
    }
#endif
    begin_file_operation();
    return std::fopen(name, "wb");
}

// The bytes of an existing file past the new picture's end go. This is not checked: a GIF
// ends at its trailer byte, and readers ignore anything after it. (A write that fails in
// the flush made here fails again, and is reported, when the file is closed.)
void cut_to_length(std::FILE* file)
{
#ifdef ZTOOLS_REPLACE_IN_PLACE
    const long length = std::ftell(file);
    struct stat status;
    if (length >= 0 && std::fflush(file) == 0 && ::fstat(::fileno(file), &status) == 0 &&
        status.st_size > length && ::ftruncate(::fileno(file), static_cast<off_t>(length)) != 0) {
        // Left as it is (see above).
    }
#else
    (void)file;
#endif
}

// Spread over all the buckets: with prefix + byte, the many children of the single-pixel
// strings (every picture has them) would crowd into the first few dozen buckets, and
// every string begun after a code is written would search those long chains.
unsigned bucket_of(uint16_t prefix, uint8_t byte)
{
    return ((static_cast<uint32_t>(prefix) << 8 | byte) * 2654435761u) >> 19;
}

}  // namespace

void put_u8(std::FILE* file, uint8_t value)
{
    begin_file_operation();
    if (std::fputc(value, file) == EOF)
        fail_operation("fputc");
}

void put_u16le(std::FILE* file, uint16_t value)
{
    put_u8(file, static_cast<uint8_t>(value & 0xFF));
    put_u8(file, static_cast<uint8_t>(value >> 8));
}

void put_bytes(std::FILE* file, std::size_t count, const void* bytes)
{
    begin_file_operation();
    if (std::fwrite(bytes, 1, count, file) != count)
        fail_operation("fwrite");
}

uint16_t chain_find(uint16_t prefix, uint8_t byte)
{
    for (uint16_t node = bucket_heads[bucket_of(prefix, byte)]; node != 0; node = node_pool[node - 1].next) {
        const StringNode& entry = node_pool[node - 1];
        if (entry.prefix == prefix && entry.suffix == byte)
            return entry.code;
    }
    return 0;
}

void chain_insert(uint16_t prefix, uint8_t byte, uint16_t code)
{
    if (nodes_used == node_capacity)
        fail_memory();
    uint16_t& head = bucket_heads[bucket_of(prefix, byte)];
    node_pool[nodes_used] = StringNode{head, prefix, byte, code};
    head = ++nodes_used;
}

void chain_reset()
{
    std::memset(bucket_heads, 0, sizeof bucket_heads);
    std::memset(last_child, 0, sizeof last_child);
    nodes_used = 0;
}

void chain_release()
{
    chain_reset();
}

uint16_t colour_table_bits(const PictureImage& image)
{
    uint16_t bits = 1;
    while (((image.colours - 1) >> bits) != 0)
        ++bits;
    // A damaged stream can decode to any byte; a value at or above 2^b could not be
    // written with a minimum code size of b. Only the highest bit set in any pixel
    // matters, and OR keeps it.
    const std::size_t scanned = std::min<std::size_t>(std::max<uint32_t>(image.pixel_count, 1), image.pixels.size());
    const uint8_t* const pixels = image.pixels.data();
    // 32 pixels a step: the OR of the words holds the OR of their bytes in each lane.
    uint64_t lanes = 0;
    std::size_t i = 0;
    for (uint64_t words[4]; i + 32 <= scanned; i += 32) {
        std::memcpy(words, pixels + i, 32);
        lanes |= words[0] | words[1] | words[2] | words[3];
    }
    for (uint64_t word; i + 8 <= scanned; i += 8) {
        std::memcpy(&word, pixels + i, 8);
        lanes |= word;
    }
    unsigned any_bits = 0;
    for (int lane = 0; lane < 8; ++lane)
        any_bits |= static_cast<unsigned>(lanes >> (8 * lane)) & 0xFFu;
    for (; i < scanned; ++i)
        any_bits |= pixels[i];
    while ((any_bits >> bits) != 0)
        ++bits;
    return bits;
}

void put_screen_descriptor(std::FILE* file, const PictureImage& image)
{
    put_screen_descriptor(file, image, colour_table_bits(image));
}

void put_screen_descriptor(std::FILE* file, const PictureImage& image, uint16_t bits)
{
    put_u16le(file, image.width);
    put_u16le(file, image.height);
    put_u8(file, static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1)));
    put_u8(file, 0);
    put_u8(file, 0);
    // Entries past the sixteen of the palette are only there for a damaged picture's
    // out-of-range pixel values: black.
    uint8_t table[3 * 256] = {};
    std::memcpy(table, image.palette, sizeof(Palette));
    put_bytes(file, std::size_t{3} << bits, table);
}

void put_transparency_block(std::FILE* file, const PictureImage& image)
{
    put_u8(file, 0x21);
    put_u8(file, 0xF9);
    put_u8(file, 4);
    put_u8(file, static_cast<uint8_t>(image.has_transparency));
    put_u16le(file, 0);
    put_u8(file, static_cast<uint8_t>(image.transparent_index));
    put_u8(file, 0);
}

void put_image_descriptor(std::FILE* file, const PictureImage& image)
{
    put_u8(file, 0x2C);
    put_u16le(file, 0);
    put_u16le(file, 0);
    put_u16le(file, image.width);
    put_u16le(file, image.height);
    put_u8(file, 0);
}

void put_code(std::FILE* file, uint16_t code, CodePacker& packer)
{
    if (packer.bits_free >= packer.code_width) {
        // The whole code fits the sub-block: the bits above it in the window are cleared,
        // as they would be byte by byte.
        const unsigned at = packer.bit_position / 8u;
        const unsigned offset = packer.bit_position % 8u;
        const uint32_t window = (sub_block[at] & ((1u << offset) - 1)) | uint32_t{code} << offset;
        sub_block[at] = static_cast<uint8_t>(window);
        sub_block[at + 1] = static_cast<uint8_t>(window >> 8);
        sub_block[at + 2] = static_cast<uint8_t>(window >> 16);
        packer.bits_free = static_cast<uint16_t>(packer.bits_free - packer.code_width);
        packer.bit_position = static_cast<uint16_t>(packer.bit_position + packer.code_width);
        if (packer.next_free_code == 1u << packer.code_width && packer.code_width <= 11)
            ++packer.code_width;
        return;
    }
    int wanted = packer.code_width;
    int shift = 0;
    while (wanted > 0) {
        if (packer.bits_free == 0) {
            put_bytes(file, 256, sub_block);
            packer.bits_free = 2040;
            packer.bit_position = 8;
        }
        const int offset = packer.bit_position % 8;
        const int take = std::min(8 - offset, wanted);
        uint8_t& target = sub_block[packer.bit_position / 8];
        target = static_cast<uint8_t>((target & ((1 << offset) - 1)) | ((code >> shift) & ((1 << take) - 1)) << offset);
        wanted -= take;
        shift += take;
        packer.bits_free = static_cast<uint16_t>(packer.bits_free - take);
        packer.bit_position = static_cast<uint16_t>(packer.bit_position + take);
    }
    if (packer.next_free_code == 1u << packer.code_width && packer.code_width <= 11)
        ++packer.code_width;
}

void pack_pixels(std::FILE* file, const PictureImage& image)
{
    pack_pixels(file, image, colour_table_bits(image));
}

void pack_pixels(std::FILE* file, const PictureImage& image, uint16_t bits)
{
    chain_reset();
    put_u8(file, static_cast<uint8_t>(bits));

    const uint16_t clear = static_cast<uint16_t>(1u << bits);
    const uint16_t end = static_cast<uint16_t>(clear + 1);
    CodePacker packer{static_cast<uint16_t>(clear + 2), static_cast<uint16_t>(bits + 1), 2040, 8};
    sub_block[0] = 255;
    put_code(file, clear, packer);

    const uint8_t* const pixels = image.pixels.data();
    const std::size_t count = std::min<std::size_t>(image.pixel_count, image.pixels.size());
    reset_runs(clear);
    // Pixel 0 starts the first string even in a picture of no pixels: it is then colour 0.
    uint16_t prefix = image.pixels.empty() ? 0 : pixels[0];
    for (std::size_t i = 1; i < count; ++i) {
        const uint8_t c = pixels[i];
        if (const std::size_t j = run_length[prefix]; j != 0 && run_value[prefix] == c && run_codes[c].size() > j) {
            const std::size_t longest = std::min(run_codes[c].size() - j, count - i);
            std::size_t extra = 1;
            const uint64_t eight = 0x0101010101010101u * c;
            // 32 pixels a step while they all match, then 8, then one.
            for (uint64_t words[4]; extra + 32 <= longest; extra += 32) {
                std::memcpy(words, pixels + i + extra, 32);
                if (((words[0] ^ eight) | (words[1] ^ eight) | (words[2] ^ eight) | (words[3] ^ eight)) != 0)
                    break;
            }
            for (uint64_t word; extra + 8 <= longest; extra += 8) {
                std::memcpy(&word, pixels + i + extra, 8);
                if (word != eight)
                    break;
            }
            while (extra < longest && pixels[i + extra] == c)
                ++extra;
            prefix = run_codes[c][j + extra - 1];
            i += extra - 1;
            continue;
        }
        LastChild& hint = last_child[prefix];
        if (hint.code != 0 && hint.byte == c) {
            prefix = hint.code;
            continue;
        }
        if (const uint16_t found = chain_find(prefix, c); found != 0) {
            hint = LastChild{found, c};
            prefix = found;
            continue;
        }
        put_code(file, prefix, packer);
        if (packer.next_free_code == table_size) {
            chain_release();
            reset_runs(clear);
            packer.next_free_code = static_cast<uint16_t>(clear + 2);
            put_code(file, clear, packer);
            packer.code_width = static_cast<uint16_t>(bits + 1);
        } else {
            chain_insert(prefix, c, packer.next_free_code);
            note_run(prefix, c, packer.next_free_code);
            hint = LastChild{packer.next_free_code, c};
            ++packer.next_free_code;
        }
        prefix = c;
    }
    put_code(file, prefix, packer);
    put_code(file, end, packer);

    const uint16_t used = static_cast<uint16_t>((packer.bit_position - 8 + 7) / 8);
    sub_block[0] = static_cast<uint8_t>(used);
    put_bytes(file, std::size_t{used} + 1, sub_block);
    put_u8(file, 0);
    chain_release();
}

std::string gif_file_name(int16_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, "pix%03d.gif", number);
    return name;
}

void emit_gif_file(int16_t number, const PictureImage& image)
{
    const std::string name = gif_file_name(number);
    bool in_place = false;
    FileHandle file(open_output(name.c_str(), &in_place));
    if (!file)
        fail_operation("fopen");
    put_bytes(file.get(), 6, "GIF89a");
    const uint16_t bits = colour_table_bits(image);
    put_screen_descriptor(file.get(), image, bits);
    if (image.has_transparency != 0)
        put_transparency_block(file.get(), image);
    put_image_descriptor(file.get(), image);
    try {
        pack_pixels(file.get(), image, bits);
    } catch (const std::bad_alloc&) {
        fail_memory();
    }
    put_u8(file.get(), 0x3B);
    if (in_place)
        cut_to_length(file.get());
    close_file(file, "fclose");
}
