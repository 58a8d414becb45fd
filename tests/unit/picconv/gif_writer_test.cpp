// The GIF files picconv writes: every byte of small pictures worked out by hand, and
// pictures of many shapes decoded again by an independent decoder.
#include "gif_writer.h"
#include "picconv_run.h"
#include "picture_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Workspace {
    ScratchDir scratch;
    const std::string dir = scratch.path;
};

const uint8_t standard_colours[16][3] = {
    {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 170, 0}, {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes default_table()
{
    Bytes table;
    for (const auto& colour : standard_colours)
        table.insert(table.end(), colour, colour + 3);
    return table;
}

struct Shape {
    const char* name;
    uint16_t width;
    uint16_t height;
    Bytes pixels;
    std::optional<ColourMap> colour_map = std::nullopt;
    uint16_t flags = 0;
    LzwOptions stream{};
    std::size_t encoded = SIZE_MAX;  // the image data holds only this many of the pixels
};

ColourMap numbered_map(uint8_t count)
{
    ColourMap map{count, {}};
    for (int i = 0; i < count * 3; ++i)
        map.colours.push_back(static_cast<uint8_t>(200 - i));
    return map;
}

// The colour table the GIF must carry: the standard colours, the colour map over
// entries 2 and up (at most 14 colours), the transparent entry black, black beyond 16.
Bytes expected_colour_table(const Shape& shape, int bits)
{
    Bytes table(3u << bits, 0);
    for (int i = 0; i < 16 && i < (1 << bits); ++i)
        std::copy(standard_colours[i], standard_colours[i] + 3, table.begin() + 3 * i);
    if (shape.colour_map) {
        const int used = std::min<int>(shape.colour_map->count, 14);
        std::copy(shape.colour_map->colours.begin(), shape.colour_map->colours.begin() + 3 * used, table.begin() + 6);
    }
    if (shape.flags & 1) {
        const int index = shape.flags >> 12;
        std::fill(table.begin() + 3 * index, table.begin() + 3 * index + 3, 0);
    }
    return table;
}

int expected_bits(const Shape& shape)
{
    const int colours = shape.colour_map ? std::min<int>(shape.colour_map->count, 14) + 2 : 16;
    int bits = 1;
    while ((colours - 1) >> bits)
        ++bits;
    // A damaged picture's pixel values beyond the colours widen the table.
    int highest = 0;
    for (uint8_t pixel : shape.pixels)
        highest = std::max<int>(highest, pixel);
    while (highest >> bits)
        ++bits;
    return bits;
}

Bytes u16(unsigned value)
{
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}

// The whole file, from the test's own encoder: GIF's LZW with a clear code first and
// whenever the table is full, cut into sub-blocks of 255 bytes.
Bytes expected_gif(const Shape& shape)
{
    const int bits = expected_bits(shape);
    const Bytes codes = lzw_encode(shape.pixels.empty() ? Bytes{0} : shape.pixels, {.min_code_size = bits});
    Bytes data = {static_cast<uint8_t>(bits)};
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t size = std::min<std::size_t>(255, codes.size() - at);
        data.push_back(static_cast<uint8_t>(size));
        data.insert(data.end(), codes.begin() + at, codes.begin() + at + size);
    }
    data.push_back(0);
    Bytes extension;
    if (shape.flags & 1)
        extension = {0x21, 0xF9, 4, 1, 0, 0, static_cast<uint8_t>(shape.flags >> 12), 0};
    const uint8_t packed = static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1));
    return concat({{'G', 'I', 'F', '8', '9', 'a'}, u16(shape.width), u16(shape.height), {packed, 0, 0},
                   expected_colour_table(shape, bits), extension, {0x2C, 0, 0, 0, 0}, u16(shape.width),
                   u16(shape.height), {0}, data, {0x3B}});
}

// Converts the shapes as one picture file (picture numbers 1, 2, ...) and returns the
// directory holding the GIF files.
void convert(const Workspace& work, const std::vector<Shape>& shapes)
{
    PictureFileLayout layout;
    int16_t number = 1;
    for (const Shape& shape : shapes) {
        const Bytes encoded(shape.pixels.begin(),
                            shape.pixels.begin() + static_cast<std::ptrdiff_t>(std::min(shape.encoded, shape.pixels.size())));
        PictureLayout picture = make_picture(number++, shape.width, shape.height, encoded, shape.stream);
        picture.colour_map = shape.colour_map;
        picture.flags = shape.flags;
        layout.pictures.push_back(picture);
    }
    write_binary_file(work.dir + "/in.mg1", build_picture_file(layout));
    const RunResult run = run_picconv_program(work.dir, {"in.mg1"});
    ASSERT_EQ(run.status, 0) << run.err;
}

std::string gif_name(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "/pix%03d.gif", number);
    return name;
}

TEST(GifFile, OnePixelWorkedOutByHand)
{
    Workspace work;
    convert(work, {{"one pixel", 1, 1, {9}}});
    // b = 4: clear 16, pixel 9 and end 17 at 5 bits each: 0x4530, low byte first.
    const Bytes expected = concat({{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0xB3, 0, 0}, default_table(),
                                   {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0}, {4, 2, 0x30, 0x45, 0}, {0x3B}});
    EXPECT_EQ(read_binary_file(work.dir + "/pix001.gif"), expected);
}

TEST(GifFile, TransparentThreeColoursWorkedOutByHand)
{
    Workspace work;
    convert(work, {{"three colours", 2, 2, {0, 1, 1, 1}, ColourMap{1, {10, 20, 30}}, 0x1001}});
    // b = 2: a four-entry table (the fourth the standard colour 3), colour 1 transparent
    // and black. Codes: clear 4, 0, 1 (entries 6 = "0 1", 7 = "1 1") and 7 at 3 bits;
    // the table then reaches 8, so the end code 5 takes 4 bits: 0x5E44.
    const Bytes expected = concat({{'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x91, 0, 0},
                                   {0, 0, 0, 0, 0, 0, 10, 20, 30, 0, 170, 170},
                                   {0x21, 0xF9, 4, 1, 0, 0, 1, 0},
                                   {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0},
                                   {2, 2, 0x44, 0x5E, 0},
                                   {0x3B}});
    EXPECT_EQ(read_binary_file(work.dir + "/pix001.gif"), expected);
}

TEST(GifFile, NoPixelsDecodedWorkedOutByHand)
{
    Workspace work;
    PictureFileLayout layout;
    PictureLayout empty;
    empty.number = 1;
    empty.width = 2;
    empty.height = 1;
    empty.stream = pack_codes({256, 257}, 9);
    layout.pictures = {empty};
    write_binary_file(work.dir + "/in.mg1", build_picture_file(layout));
    ASSERT_EQ(run_picconv_program(work.dir, {"in.mg1"}).status, 0);
    // The picture is still written whole, in colour 0: clear 16, 0, 0 (the string "0 0"
    // becomes 18) and end 17 at 5 bits: 0x88010.
    const Bytes expected = concat({{'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0xB3, 0, 0}, default_table(),
                                   {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0}, {4, 3, 0x10, 0x80, 0x08, 0}, {0x3B}});
    EXPECT_EQ(read_binary_file(work.dir + "/pix001.gif"), expected);
}

TEST(GifImageData, NoPixelsHoldsClearPixelZeroAndEnd)
{
    PictureImage image{};
    image.width = 2;
    image.height = 1;
    image.colours = 16;
    image.pixels = {0, 0};
    image.pixel_count = 0;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    pack_pixels(file, image);
    const long size = std::ftell(file);
    Bytes written(static_cast<std::size_t>(size));
    std::rewind(file);
    ASSERT_EQ(std::fread(written.data(), 1, written.size(), file), written.size());
    std::fclose(file);
    // Clear 16, pixel 0 and end 17 at 5 bits: 0x4410.
    EXPECT_EQ(written, (Bytes{4, 2, 0x10, 0x44, 0}));
}

// Runs of one colour, of lengths up to max_run, in random colours.
Bytes run_pixels(std::size_t count, int colours, uint32_t seed, int max_run)
{
    const Bytes lengths = noise_pixels(count, 256, seed);
    const Bytes values = noise_pixels(count, colours, seed + 1);
    Bytes pixels;
    for (std::size_t k = 0; pixels.size() < count; ++k)
        pixels.resize(std::min(count, pixels.size() + 1 + lengths[k] * max_run / 256), values[k]);
    return pixels;
}

std::vector<Shape> shapes_to_decode()
{
    std::vector<Shape> shapes = {
        {"one pixel", 1, 1, {9}},
        {"sixteen standard colours", 16, 8, noise_pixels(128, 16, 1)},
        {"colour map of 1: three colours", 7, 5, noise_pixels(35, 3, 2), numbered_map(1)},
        {"colour map of 3: five colours", 9, 7, noise_pixels(63, 5, 3), numbered_map(3)},
        {"colour map of 14", 20, 10, noise_pixels(200, 16, 4), numbered_map(14)},
        {"colour map of 20, 14 used", 20, 10, noise_pixels(200, 16, 5), numbered_map(20)},
        {"transparent 12", 16, 16, noise_pixels(256, 16, 6), std::nullopt, 0xC001},
        {"transparent 1 with a colour map", 6, 6, noise_pixels(36, 3, 7), numbered_map(1), 0x1001},
        {"one column", 1, 300, noise_pixels(300, 16, 8)},
        {"one row", 300, 1, noise_pixels(300, 16, 9)},
        {"noise 320 x 200", 320, 200, noise_pixels(64000, 16, 10)},
        {"noise 320 x 200, stream without leading clear", 320, 200, noise_pixels(64000, 16, 11), std::nullopt, 0,
         {.leading_clear = false, .clear_after = 1000}},
        {"noise 320 x 200, four colours", 320, 200, noise_pixels(64000, 4, 12), numbered_map(2)},
#ifndef SMALL_MEMORY_MODEL
        {"one colour 600 x 400", 600, 400, Bytes(240000, 14)},
#endif
        {"runs of up to 300 pixels", 320, 200, run_pixels(64000, 16, 15, 300)},
        {"runs of up to 8 pixels", 320, 200, run_pixels(64000, 3, 16, 8), numbered_map(1)},
        {"runs between noise", 320, 200,
         [] {
             Bytes pixels = run_pixels(64000, 16, 17, 40);
             const Bytes noise = noise_pixels(64000, 16, 18);
             for (std::size_t i = 0; i < pixels.size(); i += 1000)
                 std::copy(noise.begin() + i, noise.begin() + i + 500, pixels.begin() + i);
             return pixels;
         }()},
        // Image data that ends early: the rest of the picture is colour 0.
        {"image data short of the picture", 10, 10,
         [] {
             Bytes pixels = noise_pixels(37, 16, 14);
             pixels.resize(100, 0);
             return pixels;
         }(),
         std::nullopt, 0, {}, 37},
        // Damaged pictures: values the colour count does not reach.
        {"pixel value 20 with three colours", 4, 4, {0, 1, 2, 20, 0, 1, 2, 20, 0, 1, 2, 20, 0, 1, 2, 20},
         numbered_map(1)},
        {"pixel values up to 255", 100, 50, noise_pixels(5000, 256, 13), std::nullopt, 0,
         {.freeze_when_full = true}},
    };
    return shapes;
}

TEST(GifFile, EveryShapeIsWrittenAsWorkedOut)
{
    const std::vector<Shape> shapes = shapes_to_decode();
    Workspace work;
    convert(work, shapes);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(shapes[i].name);
        EXPECT_EQ(read_binary_file(work.dir + gif_name(static_cast<int>(i + 1))), expected_gif(shapes[i]));
    }
}

TEST(GifFile, EveryShapeDecodesWithPillow)
{
    if (!pillow_available())
        GTEST_SKIP() << "/usr/bin/python3 with PIL is not installed";
    const std::vector<Shape> shapes = shapes_to_decode();
    Workspace work;
    convert(work, shapes);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& shape = shapes[i];
        SCOPED_TRACE(shape.name);
        const std::optional<DecodedGif> gif = decode_with_pillow(work.dir + gif_name(static_cast<int>(i + 1)));
        ASSERT_TRUE(gif.has_value());
        EXPECT_EQ(gif->width, shape.width);
        EXPECT_EQ(gif->height, shape.height);
        EXPECT_EQ(gif->pixels, shape.pixels);
        EXPECT_EQ(gif->palette, expected_colour_table(shape, expected_bits(shape)));
        EXPECT_EQ(gif->transparency, shape.flags & 1 ? shape.flags >> 12 : -1);
    }
}

// Walks the sub-blocks of the image data: every block but the last is full, the
// last holds 1 to 255 bytes, then the terminator and the trailer end the file.
std::vector<int> sub_block_sizes(const Bytes& gif, std::size_t image_data)
{
    std::vector<int> sizes;
    std::size_t at = image_data + 1;
    while (at < gif.size() && gif[at] != 0) {
        sizes.push_back(gif[at]);
        at += gif[at] + 1u;
    }
    EXPECT_EQ(at + 2, gif.size());
    if (at + 2 == gif.size()) {
        EXPECT_EQ(gif[at + 1], 0x3B);
    }
    return sizes;
}

TEST(GifFile, LastSubBlockCanBeFull)
{
    // Find a run of noise whose codes fill their last sub-block exactly, from the test's
    // own count of the code bits (b = 4).
    std::size_t length = 0;
    for (std::size_t n = 1000; n < 20000 && length == 0; ++n) {
        uint64_t bits = 0;
        lzw_encode(noise_pixels(n, 16, 20), {.min_code_size = 4}, &bits);
        if (bits % 2040 > 2032 || (bits % 2040 == 0 && bits > 0))
            length = n;
    }
    ASSERT_NE(length, 0u);
    Workspace work;
    const Shape shape{"full last block", static_cast<uint16_t>(length), 1, noise_pixels(length, 16, 20)};
    convert(work, {shape});
    const Bytes gif = read_binary_file(work.dir + "/pix001.gif");
    EXPECT_EQ(gif, expected_gif(shape));
    const std::vector<int> sizes = sub_block_sizes(gif, 13 + 48 + 10);
    ASSERT_FALSE(sizes.empty());
    for (int size : sizes)
        EXPECT_EQ(size, 255);
}

TEST(GifFile, SubBlocksOfALargePicture)
{
    Workspace work;
    convert(work, {{"noise", 320, 200, noise_pixels(64000, 16, 21)}});
    const Bytes gif = read_binary_file(work.dir + "/pix001.gif");
    ASSERT_GT(gif.size(), 13u + 48 + 10 + 1);
    EXPECT_EQ(gif[13 + 48 + 10], 4);  // minimum code size
    const std::vector<int> sizes = sub_block_sizes(gif, 13 + 48 + 10);
    ASSERT_GT(sizes.size(), 100u);
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
        ASSERT_EQ(sizes[i], 255) << i;
    EXPECT_GE(sizes.back(), 1);
}

TEST(ColourTableBits, FromTheColourCountAndTheHighestPixel)
{
    struct Case {
        uint16_t colours;
        Bytes pixels;
        uint32_t pixel_count;
        uint16_t bits;
    };
    const std::vector<Case> cases = {
        {3, {0, 1, 2}, 3, 2},   {4, {3}, 1, 2},        {5, {0}, 1, 3},       {8, {7}, 1, 3},
        {9, {0}, 1, 4},         {16, {15, 15}, 2, 4},  {16, {16}, 1, 5},     {3, {4}, 1, 3},
        {3, {255, 0}, 2, 8},    {16, {0, 200}, 1, 4},  // pixels past pixel_count are not written
        {16, {}, 0, 4},
    };
    for (const Case& c : cases) {
        PictureImage image{};
        image.colours = c.colours;
        image.pixels = c.pixels;
        image.pixel_count = c.pixel_count;
        EXPECT_EQ(colour_table_bits(image), c.bits) << c.colours << " colours";
    }
}

TEST(StringTable, FindsWhatWasInsertedAndForgetsItOnRelease)
{
    chain_reset();
    // Nearly a full table (255 x 16 strings), many sharing their buckets.
    uint16_t code = 18;
    for (uint16_t n = 0; n < 255; ++n)
        for (uint8_t byte = 0; byte < 16; ++byte)
            chain_insert(static_cast<uint16_t>(n * 3), byte, code++);
    code = 18;
    for (uint16_t n = 0; n < 255; ++n)
        for (uint8_t byte = 0; byte < 16; ++byte)
            ASSERT_EQ(chain_find(static_cast<uint16_t>(n * 3), byte), code++);
    EXPECT_EQ(chain_find(1, 0), 0);
    EXPECT_EQ(chain_find(0, 16), 0);
    chain_release();
    EXPECT_EQ(chain_find(0, 0), 0);
    EXPECT_EQ(chain_find(3, 5), 0);
}

}  // namespace
