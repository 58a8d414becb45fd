// The image-data decoder: code reading, the LZW stream, and damaged streams.
#include "file_handle.h"
#include "picconv_failure.h"
#include "picture_file.h"
#include "picture_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using File = FileHandle;

// The bytes as a file positioned at their start.
File memory_file(const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::tmpfile();
    if (file != nullptr) {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    return File(file);
}

struct Decoded {
    uint32_t pixel_count;
    std::vector<uint8_t> pixels;
};

Decoded decode(const std::vector<uint8_t>& stream, std::size_t capacity)
{
    File file = memory_file(stream);
    PictureImage image{};
    image.pixels.assign(capacity, 0);
    unpack_pixels(file.get(), image);
    return {image.pixel_count, image.pixels};
}

TEST(TakeCode, ReadsLeastSignificantBitFirstAcrossRefills)
{
    // 600 nine-bit codes span more than one 512-byte refill.
    std::vector<uint16_t> codes;
    for (int i = 0; i < 600; ++i)
        codes.push_back(static_cast<uint16_t>((i * 37) % 512));
    File file = memory_file(pack_codes(codes, 9));
    CodeReader reader{first_free_code, 0, 0, 9};
    for (uint16_t expected : codes)
        ASSERT_EQ(take_code(file.get(), reader), expected);
    EXPECT_EQ(reader.code_width, 9);
}

TEST(TakeCode, WidthGrowsWhenTheNextFreeCodeIsOneBelowAPowerOfTwo)
{
    struct Case {
        uint16_t next_free_code;
        uint16_t width;
        uint16_t width_after;
    };
    const Case cases[] = {
        {510, 9, 9}, {511, 9, 10}, {512, 10, 10}, {1023, 10, 11}, {2047, 11, 12}, {4095, 12, 12}, {4096, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next_free_code);
        File file = memory_file({0xFF, 0xFF});
        CodeReader reader{c.next_free_code, 0, 0, c.width};
        EXPECT_EQ(take_code(file.get(), reader), (1u << c.width) - 1);
        EXPECT_EQ(reader.code_width, c.width_after);
    }
}

TEST(UnpackPixels, StreamsWithAndWithoutClearCodes)
{
    const std::vector<uint8_t> runs = [] {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 3000; ++i)
            pixels.push_back(static_cast<uint8_t>(i / 7 % 5));
        return pixels;
    }();
    struct Case {
        const char* name;
        std::vector<uint8_t> pixels;
        LzwOptions options;
    };
    const std::vector<Case> cases = {
        {"leading clear", noise_pixels(500, 16, 1), {}},
        {"no leading clear", noise_pixels(500, 16, 2), {.leading_clear = false}},
        // A zero first pixel followed by its neighbour is the entry the first code makes.
        {"no leading clear, first entry used", {0, 7, 0, 7, 0, 7, 0, 7, 0}, {.leading_clear = false}},
        {"clear codes inside", noise_pixels(5000, 16, 3), {.clear_after = 300}},
        {"clear after every code", noise_pixels(50, 4, 4), {.clear_after = 1}},
        {"table fills, then clear", noise_pixels(64000, 16, 5), {}},
        {"table fills and stays full", noise_pixels(64000, 16, 6), {.freeze_when_full = true}},
        {"all byte values", noise_pixels(20000, 256, 7), {.freeze_when_full = true}},
        {"long runs", std::vector<uint8_t>(200000, 9), {}},
        {"short runs", runs, {.leading_clear = false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = decode(lzw_encode(c.pixels, c.options), c.pixels.size());
        EXPECT_EQ(decoded.pixel_count, c.pixels.size());
        EXPECT_EQ(decoded.pixels, c.pixels);
    }
}

TEST(UnpackPixels, TheTableIsInitialisedForEveryPicture)
{
    // The second decode must not see the strings of the first.
    decode(lzw_encode(noise_pixels(4000, 16, 8), {}), 4000);
    const std::vector<uint8_t> pixels = noise_pixels(4000, 16, 9);
    EXPECT_EQ(decode(lzw_encode(pixels, {.leading_clear = false}), 4000).pixels, pixels);
}

TEST(UnpackPixels, FewerPixelsThanThePictureLeavesTheRestZero)
{
    const Decoded decoded = decode(lzw_encode({5, 6, 7}, {}), 10);
    EXPECT_EQ(decoded.pixel_count, 3u);
    EXPECT_EQ(decoded.pixels, (std::vector<uint8_t>{5, 6, 7, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(UnpackPixels, DamagedStreams)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> codes;  // nine bits each
        std::size_t capacity;
        std::vector<uint8_t> pixels;  // what was decoded, pixel_count long
    };
    const std::vector<Case> cases = {
        {"clear then end", {256, 257}, 4, {}},
        {"clear, clear, a pixel", {256, 256, 65, 257}, 4, {65}},
        // A code above the next free code is expanded from its entry: at first a root
        // holding its own low 8 bits.
        {"code above the next free code", {256, 300, 65, 257}, 4, {44, 65}},
        // Entry 258 ("65 66") survives the clear code; 258 right after the clear spells it.
        {"entry made before the last clear", {256, 65, 66, 256, 258, 257}, 8, {65, 66, 65, 66}},
        // 259 ("66 67") is stale after the clear; 258 is made on it ("66 67 68"), then 259
        // is made again ("68 66"), and 258 now spells what its chain holds: "68 66 68".
        {"a string on a stale entry that is made again", {256, 65, 66, 67, 256, 259, 68, 258, 257}, 16,
         {65, 66, 67, 66, 67, 68, 68, 66, 68}},
        // Both pixels of the last string fit only in part: the rest is dropped, and
        // decoding stops without reading the remaining (missing) codes.
        {"more pixels than the picture", {256, 65, 65, 258}, 3, {65, 65, 65}},
        {"pixels into an empty picture", {256, 65, 257}, 0, {}},
        // 259 is still a root (pixel 3); 258 then becomes 0 + 3; 258 then links 259 to
        // itself, and the loop from 259 has no root: decoding stops there.
        {"strings linked into a loop", {259, 258, 259, 257}, 16, {3, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = decode(pack_codes(c.codes, 9), c.capacity);
        ASSERT_EQ(decoded.pixel_count, c.pixels.size());
        EXPECT_EQ(std::vector<uint8_t>(decoded.pixels.begin(), decoded.pixels.begin() + decoded.pixel_count), c.pixels);
    }
}

TEST(UnpackPixels, EndlessStringsStopAtTheBuffer)
{
    // 4000 codes of "the next free code" build ever longer strings; the buffer fills long
    // before the stream ends.
    std::vector<uint16_t> codes = {256, 1};
    for (uint16_t code = first_free_code; code < 511; ++code)
        codes.push_back(code);
    const Decoded decoded = decode(pack_codes(codes, 9), 10000);
    EXPECT_EQ(decoded.pixel_count, 10000u);
    EXPECT_EQ(decoded.pixels, std::vector<uint8_t>(10000, 1));
}

TEST(UnpackPixels, StreamEndingBeforeTheEndCodeFails)
{
    std::vector<uint8_t> stream = lzw_encode(noise_pixels(100, 16, 10), {.end_code = false});
    EXPECT_THROW(decode(stream, 100), ToolFailure);
    EXPECT_THROW(decode({}, 100), ToolFailure);
}

}  // namespace
