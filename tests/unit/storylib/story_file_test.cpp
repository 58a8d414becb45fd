/*
 * Checks how a story file is opened, its header decoded and its bytes served, partly from a block
 * held in memory and partly through a cache of 512-byte pages. Most tests build an image with
 * StoryBuilder, open it through OpenStory and compare the globals story, story_header and
 * version_params, or fetched bytes, with what was put in. Failing calls run inside capture_run,
 * which hands back the status and the error text. Because the open story is global state, one
 * story has to be closed before the next is opened, by the end of an OpenStory scope or by
 * close_story().
 */
#include <gtest/gtest.h>

#include "fatal.h"
#include "story_builder.h"
#include "story_file.h"
#include "story_session.h"

namespace {

// Compared with the whole captured error text, so the newlines at both ends count.
constexpr const char* read_error = "\nFatal: game file read error\n";
constexpr const char* wrong_version = "\nFatal: wrong game or version\n";

// Opens the file at path through the three calls the tools make.
FatalResult load_path(const std::string& path)
{
    return capture_run([&] {
        open_story(path.c_str());
        // The full range 1 to 8 is allowed here, so a wrong-version result comes from the file
        // itself and not from a narrow caller.
        configure_story(1, 8);
        load_story();
    });
}

TEST(StoryFile, LengthScaleAndPackedScaleByVersion)
{
    struct Case {
        int version;
        uint32_t length_scale;
        uint32_t packed_scale;
        uint8_t number_mask;
        uint8_t size_mask;
    };
    // The two scales part at versions 6 and 7, where lengths count in eights but packed addresses
    // in fours. Up to version 3 the masks 0x1F and 0xE0 split a single byte between number and
    // size; from version 4 both are 0x3F.
    const Case cases[] = {{1, 2, 2, 0x1F, 0xE0}, {2, 2, 2, 0x1F, 0xE0}, {3, 2, 2, 0x1F, 0xE0},
                          {4, 4, 4, 0x3F, 0x3F}, {5, 4, 4, 0x3F, 0x3F}, {6, 8, 4, 0x3F, 0x3F},
                          {7, 8, 4, 0x3F, 0x3F}, {8, 8, 8, 0x3F, 0x3F}};
    for (const Case& c : cases) {
        StoryBuilder b(c.version, 0x1000);
        b.set_resident_size(0x100);
        b.set_word(header::file_length, 0x100);
        OpenStory open(b);
        // The same header word 0x100 means 0x200 bytes in version 3, 0x400 in version 4 and 0x800
        // in version 8, all within the 0x1000 bytes of the image.
        EXPECT_EQ(story.story_size, 0x100 * c.length_scale) << "version " << c.version;
        EXPECT_EQ(version_params.length_scale, c.length_scale);
        EXPECT_EQ(version_params.packed_scale, c.packed_scale);
        EXPECT_EQ(version_params.property_number_mask, c.number_mask);
        EXPECT_EQ(version_params.property_size_mask, c.size_mask);
    }
}

TEST(StoryFile, HeaderFieldsDecodeBigEndian)
{
    StoryBuilder b(5, 0x800);
    b.set_byte(header::interpreter_flags, 0x1C);
    b.set_word(header::release, 0x1234);
    // The two bytes differ, so a read in the wrong order would give 0xCDAB and fail.
    b.set_word(header::start_pc, 0xABCD);
    b.set_word(header::dictionary, 0x0102);
    b.set_word(header::game_flags, 0x8001);
    b.set_serial("951231");
    b.set_word(header::header_extension, 0x0300);
    b.set_text(header::user_area, "ABCD6.21");
    b.set_resident_size(0x700);
    OpenStory open(b);
    EXPECT_EQ(story_header.version, 5);
    EXPECT_EQ(story_header.interpreter_flags, 0x1C);
    EXPECT_EQ(story_header.release, 0x1234);
    EXPECT_EQ(story_header.start_pc, 0xABCD);
    EXPECT_EQ(story_header.dictionary, 0x0102);
    EXPECT_EQ(story_header.game_flags, 0x8001);
    // The serial is six bytes with no terminator, hence the explicit length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(story_header.serial), 6), "951231");
    EXPECT_EQ(story_header.header_extension, 0x0300);
    EXPECT_EQ(story_header.user_area[4], '6');
    EXPECT_EQ(story_header.resident_size, 0x700);
    // The resident part is rounded up to whole pages: 0x700 is three and a half pages, so four are
    // held, 0x800 bytes. The header field itself keeps 0x700.
    EXPECT_EQ(story.resident_bytes, 0x800u);
    EXPECT_TRUE(serial_is_inform_date());
}

TEST(StoryFile, SerialDateRecognition)
{
    // Each refused serial breaks one part of the date: the year 87, the month 21, the day 41, or a
    // letter in the last or first place.
    const std::pair<const char*, bool> cases[] = {
        {"951231", true}, {"000101", true}, {"871112", false}, {"952131", false},
        {"951241", false}, {"95123a", false}, {"A51231", false}};
    for (const auto& [serial, inform] : cases) {
        StoryBuilder b(3, 0x400);
        b.set_serial(serial);
        OpenStory open(b);
        EXPECT_EQ(serial_is_inform_date(), inform) << serial;
    }
}

TEST(StoryFile, FileLengthZeroCountsTheFileAndPreloadsNothing)
{
    // finish() is not called, so the header's length word stays zero and the size has to come from
    // the file. The one cache slot exists but is still empty.
    StoryBuilder b(3, 0x1234);
    b.set_resident_size(0x400);
    OpenStory open(b);
    EXPECT_EQ(story.story_size, 0x1234u);
    ASSERT_EQ(story.page_cache.size(), 1u);
    EXPECT_FALSE(story.page_cache[0].holds_page);
}

TEST(StoryFile, PreloadsAtMostTenPagesAfterTheResidentPart)
{
    // The resident part takes pages 0 and 1, which leaves twenty pages, twice what is preloaded.
    // Pages 2 to 11 fill ten slots and an eleventh stays free.
    StoryBuilder b(5, 0x400 + 20 * 512);
    b.set_resident_size(0x400);
    b.finish();
    OpenStory open(b);
    EXPECT_EQ(story.page_cache.size(), 11u);
    // Most recently loaded first: page 2 + 9 = 11 at the front, page 2 last but one.
    EXPECT_EQ(story.page_cache[0].page_number, 11u);
    EXPECT_EQ(story.page_cache[9].page_number, 2u);
    EXPECT_FALSE(story.page_cache[10].holds_page);
}

TEST(StoryFile, ResidentBoundaryAndCacheServeTheSameBytes)
{
    const uint32_t size = 0x800 + 40 * 512;
    StoryBuilder b(3, size);
    b.set_resident_size(0x800);
    // The product alone repeats every 256 bytes and would make all pages alike; adding the page
    // number lets a byte from the wrong page show up. Starting at 0x40 leaves the header intact.
    for (uint32_t a = 0x40; a < size; ++a)
        b.set_byte(a, static_cast<uint8_t>(a * 7 + a / 512));
    b.finish();
    OpenStory open(b);
    uint32_t a = 0x7FF;
    // fetch_byte moves its address on by one, so the second fetch, at 0x800, is the first byte
    // outside the resident block.
    EXPECT_EQ(fetch_byte(a), b.bytes[0x7FF]);
    EXPECT_EQ(a, 0x800u);
    EXPECT_EQ(fetch_byte(a), b.bytes[0x800]);
    EXPECT_EQ(story.resident_block.size(), 0x800u);
    // Sweeps to and fro over more pages than the cache holds.
    for (int pass = 0; pass < 3; ++pass) {
        // The middle pass runs from the end down, so pages dropped earlier are asked for again in
        // the opposite order.
        for (uint32_t at = 0; at < size; at += 37) {
            uint32_t addr = pass == 1 ? size - 1 - at : at;
            uint32_t copy = addr;
            ASSERT_EQ(fetch_byte(copy), b.bytes[addr]) << std::hex << addr;
        }
        EXPECT_LE(story.page_cache.size(), 11u);
    }
    // 0x9FF is the last byte of page 4, so the low half of this word comes from page 5.
    uint32_t w = 0x9FF;
    EXPECT_EQ(fetch_word(w), b.bytes[0x9FF] << 8 | b.bytes[0xA00]);
    EXPECT_EQ(w, 0xA01u);
    // Words in the resident block, across its end, within a page and across two, each
    // with the page of its first byte, of its second byte and of neither made the current
    // one just before.
    for (const uint32_t at : {0x7FDu, 0x7FEu, 0x7FFu, 0x800u, 0x801u, 0x9FEu, 0x9FFu, 0xA00u, 0x1234u, 0x15FFu}) {
        for (const uint32_t warm : {at, at + 1, size - 1}) {
            uint32_t touch = warm;
            fetch_byte(touch);
            uint32_t word = at;
            EXPECT_EQ(fetch_word(word), b.bytes[at] << 8 | b.bytes[at + 1]) << std::hex << at << " after " << warm;
            EXPECT_EQ(word, at + 2);
        }
    }
}

TEST(StoryFile, PagesAnywhereInALargeFileReadAsWritten)
{
    // Larger than the file's read buffer several times over: pages read in order across
    // the buffer's edges, jumps to the far end and back into a stretch read just before,
    // and a sweep backwards, each page as the file holds it.
    const uint32_t size = 300 * 1024;
    // Version 8 is needed for this size: the 16-bit length word counts units of eight bytes, and
    // 300 KB is 38400 of them. In units of two it would not fit.
    StoryBuilder b(8, size);
    b.set_resident_size(0x400);
    // Folding in the higher address bytes makes the same offset differ between neighbouring pages.
    for (uint32_t a = 0x40; a < size; ++a)
        b.set_byte(a, static_cast<uint8_t>(a ^ a >> 8 ^ a >> 16));
    b.finish();
    OpenStory open(b);
    ASSERT_EQ(story.story_size, size);
    // A failed ASSERT leaves only this lambda, so the sweeps below carry on with their next
    // address.
    const auto expect_byte = [&](uint32_t address) {
        uint32_t copy = address;
        ASSERT_EQ(fetch_byte(copy), b.bytes[address]) << std::hex << address;
    };
    // A step of 211 lands in each page at least twice. At every eighth step the reads jump into
    // the last 4 KB and then back to the start of the current 4 KB stretch.
    for (uint32_t at = 0x400; at < size; at += 211) {
        expect_byte(at);
        if (at % 8 == 0) {
            expect_byte(size - 1 - at % 4096);
            expect_byte(at - at % 4096 + 3);
        }
    }
    // 509 is less than a page, so no page is skipped, and less than 0x400, so the unsigned address
    // cannot wrap below zero before the loop ends.
    for (uint32_t at = size - 1; at >= 0x400; at -= 509)
        expect_byte(at);
    for (uint32_t edge = 64 * 1024; edge < size; edge += 64 * 1024) {
        for (uint32_t at : {edge - 1, edge, edge + page_size, edge - page_size - 1})
            expect_byte(at);
    }
}

TEST(StoryFile, LastPageReadsOnlyTheStoryAndZeroBeyond)
{
    // The header says 0x610 bytes; the file holds more, which must not be seen.
    StoryBuilder b(3, 0x700);
    b.set_resident_size(0x400);
    for (uint32_t a = 0x600; a < 0x700; ++a)
        b.set_byte(a, 0xEE);
    // Page 3 runs from 0x600 to 0x7FF, but only its first 16 bytes belong to the story. The rest
    // of that page reads as zero instead of failing.
    b.set_word(header::file_length, 0x610 / 2);
    OpenStory open(b);
    uint32_t a = 0x60F;
    EXPECT_EQ(fetch_byte(a), 0xEE);
    EXPECT_EQ(fetch_byte(a), 0x00);
    uint32_t last = 0x7FF;
    EXPECT_EQ(fetch_byte(last), 0x00);
}

TEST(StoryFile, FetchAtOrBeyondTheEndOfTheStoryIsAReadError)
{
    // This story ends exactly on a page boundary, so 0x800 already lies in a page that does not
    // exist. The largest address checks that the bounds test does not overflow.
    for (uint32_t address : {0x800u, 0x9000u, 0xFFFFFFFFu}) {
        StoryBuilder b(3, 0x800);
        b.set_resident_size(0x400);
        b.finish();
        OpenStory open(b);
        FatalResult r = capture_run([&] {
            uint32_t a = address;
            fetch_byte(a);
        });
        EXPECT_TRUE(r.failed) << std::hex << address;
        EXPECT_EQ(r.status, failure_status);
        EXPECT_EQ(r.err, read_error);
    }
}

TEST(StoryFile, ResidentSizeZeroServesPageZeroFromTheCache)
{
    StoryBuilder b(5, 0x800);
    b.set_resident_size(0);
    b.set_byte(0x100, 0x5A);
    b.finish();
    OpenStory open(b);
    EXPECT_EQ(story.resident_bytes, 0u);
    EXPECT_TRUE(story.resident_block.empty());
    uint32_t a = 0;
    EXPECT_EQ(fetch_byte(a), 5);
    EXPECT_EQ(resident_byte(0x100), 0x5A);
    // Byte 0 is the version and byte 1 was left zero.
    EXPECT_EQ(resident_word(0), 5 << 8);
}

TEST(StoryFile, ResidentReadersGoThroughTheCacheBeyondTheBlock)
{
    StoryBuilder b(3, 0x1000);
    b.set_resident_size(0x200);
    b.set_word(0xC00, 0xBEEF);
    b.finish();
    OpenStory open(b);
    EXPECT_EQ(resident_word(0xC00), 0xBEEF);
    // The word straddles the end of the block: its first byte is resident, its second comes from
    // the cache.
    EXPECT_EQ(resident_word(0x1FF), b.bytes[0x1FF] << 8 | b.bytes[0x200]);
    FatalResult r = capture_run([] { resident_byte(0x1000); });
    EXPECT_EQ(r.err, read_error);
}

TEST(StoryFile, BadFilesEndWithTheirMessage)
{
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string contents;
        const char* message;
    };
    // The header length stays zero in these images, so only the version or the flags can be at
    // fault.
    auto story_bytes = [](int version, uint8_t flags) {
        StoryBuilder b(version, 0x400);
        b.set_byte(header::interpreter_flags, flags);
        return std::string(b.bytes.begin(), b.bytes.end());
    };
    std::string pages_past_end;
    {
        StoryBuilder b(3, 0x800);
        b.set_resident_size(0x400);
        // The resident 0x400 bytes are there, so the error comes from preloading, at page 4.
        b.set_word(header::file_length, 0x2000);  // 16 KB claimed, 2 KB present
        pages_past_end.assign(b.bytes.begin(), b.bytes.end());
    }
    std::string resident_past_end;
    {
        StoryBuilder b(3, 0x300);
        b.set_resident_size(0x600);
        resident_past_end.assign(b.bytes.begin(), b.bytes.end());
    }
    std::string length_ends_on_page_boundary;
    {
        StoryBuilder b(3, 0x800);
        b.set_resident_size(0x600);
        // The file does hold all three resident pages; it is the header's length that contradicts
        // them.
        b.set_word(header::file_length, 0x400 / 2);  // the resident part runs past the story
        length_ends_on_page_boundary.assign(b.bytes.begin(), b.bytes.end());
    }
    // The 63 bytes of "short" are one less than a header. They also have flag bit 0 set, which
    // alone gives the version message, so the read error must come first.
    const Case cases[] = {
        {"empty", "", read_error},
        {"short", std::string(63, '\3'), read_error},
        {"version0", story_bytes(0, 0), wrong_version},
        {"version9", story_bytes(9, 0), wrong_version},
        {"flags1bit0", story_bytes(3, 1), wrong_version},
        {"pages_past_end", pages_past_end, read_error},
        {"resident_past_end", resident_past_end, read_error},
        {"length_on_boundary", length_ends_on_page_boundary, read_error},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(c.name);
        write_file(path, c.contents);
        FatalResult r = load_path(path);
        EXPECT_TRUE(r.failed) << c.name;
        EXPECT_EQ(r.status, failure_status) << c.name;
        EXPECT_EQ(r.err, c.message) << c.name;
        // A failed load leaves the story open, and nothing else closes it before the next case.
        close_story();
    }
    FatalResult missing = load_path(dir.file("no-such-story"));
    EXPECT_EQ(missing.err, "\nFatal: game file not found\n");
    EXPECT_EQ(missing.status, failure_status);
    close_story();
}

TEST(StoryFile, VersionRangeIsTheCallers)
{
    ScratchDir dir;
    std::string path = StoryBuilder(4, 0x400).write(dir.file("v4"));
    FatalResult r = capture_run([&] {
        open_story(path.c_str());
        // The file is a valid version 4 story; only the caller's upper limit of 3 refuses it.
        configure_story(1, 3);
    });
    EXPECT_EQ(r.err, wrong_version);
    close_story();
}

TEST(StoryFile, SecondStorySeesNothingOfTheFirst)
{
    StoryBuilder first(3, 0x2000);
    first.set_resident_size(0x400);
    for (uint32_t a = 0x400; a < 0x2000; ++a)
        first.set_byte(a, 0x11);
    first.finish();
    StoryBuilder second(3, 0x2000);
    second.set_resident_size(0x400);
    for (uint32_t a = 0x400; a < 0x2000; ++a)
        second.set_byte(a, 0x22);
    second.finish();
    {
        OpenStory open(first);
        uint32_t a = 0x1F00;
        EXPECT_EQ(fetch_byte(a), 0x11);
    }
    EXPECT_EQ(story.story_size, 0u);
    EXPECT_TRUE(story.page_cache.empty());
    OpenStory open(second);
    // Both stories have the same layout, so a stale page would show 0x11. Address 0x500 lies in a
    // preloaded page, 0x1F00 in page 15, which is read on demand.
    for (uint32_t a : {0x500u, 0x1F00u}) {
        uint32_t copy = a;
        EXPECT_EQ(fetch_byte(copy), 0x22);
    }
}

#ifdef SMALL_MEMORY_MODEL
TEST(StoryFile, SmallMemoryModelRefusesALargeResidentPart)
{
    StoryBuilder b(5, 0x10000);
    // 65024 is exactly 127 pages. One byte more rounds up to 128 pages, 65536 bytes, which no
    // longer fits in 16 bits.
    b.set_resident_size(65025);
    ScratchDir dir;
    FatalResult r = load_path(b.write(dir.file("big")));
    EXPECT_EQ(r.err, "\nFatal: insufficient memory\n");
    EXPECT_EQ(r.status, 255);
    close_story();
    b.set_resident_size(65024);
    FatalResult ok = load_path(b.write(dir.file("fits")));
    EXPECT_FALSE(ok.failed) << ok.err;
    close_story();
}
#endif

} // namespace
