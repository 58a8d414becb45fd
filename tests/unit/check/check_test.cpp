// check run in-process over crafted stories: verdicts, copies, chunking and failure reports.
#include "check_main.h"
#include "disk_image_builder.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The scratch directory of the test program; standard input is the given text, or an empty
// file, so a prompt never waits.
const ScratchDir scratch;

std::string scratch_path(const std::string& name)
{
    return scratch.file(name);
}

RunResult run(const std::vector<std::string>& arguments, const std::string& input = "")
{
    const std::string input_path = scratch_path("check-input.txt");
    write_file(input_path, input);
    EXPECT_NE(std::freopen(input_path.c_str(), "r", stdin), nullptr);
    return run_in_process(run_check, "check", arguments);
}

std::vector<uint8_t> first_bytes(const std::vector<uint8_t>& bytes, std::size_t count)
{
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size()))};
}

std::vector<uint8_t> with_trailing_bytes(std::vector<uint8_t> story, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        story.push_back(static_cast<uint8_t>(0xA5 + i));
    }
    return story;
}

const char* const prompt = "Story has no file size in the header\nEnter file size:\n";

TEST(CheckCommandLine, NoArgumentPrintsTheUsageText)
{
    const RunResult result = run({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "usage: check story-file\n\n"
              "CHECK version 7/2 - verify Infocom story files. By Zorvath\n"
              "Works with V1 to V8 Infocom games.\n");
}

TEST(CheckCommandLine, FurtherArgumentsAreIgnored)
{
    const std::string story = scratch_path("extra-arguments.z3");
    write_bytes(story, craft_story(1000, 3, 2));
    const RunResult result = run({story, scratch_path("extra-arguments.copy"), "more", "and more"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Checksum OK\n");
    EXPECT_EQ(result.err, "");
}

// 24 bytes follow each story: a length scale too small leaves story bytes out of the sum, one
// too large sums the trailing bytes or runs into the end of the file.
TEST(CheckVerdict, LengthScaleFollowsTheVersionByte)
{
    struct Case {
        uint8_t version;
        uint32_t scale;
    };
    const Case cases[] = {{1, 2}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {6, 8},
                          {7, 8}, {8, 8}, {0, 8}, {9, 8}, {255, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        const std::vector<uint8_t> story = craft_story(1000, c.version, c.scale, c.version + 7u);
        const std::string story_path = scratch_path("scale.story");
        const std::string copy_path = scratch_path("scale.copy");
        write_bytes(story_path, with_trailing_bytes(story, 24));
        const RunResult result = run({story_path, copy_path});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "Checksum OK\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(read_bytes(copy_path), story);
    }
}

TEST(CheckVerdict, StoryWithoutCopyNeedsNoSecondFile)
{
    const std::string story_path = scratch_path("alone.z5");
    write_bytes(story_path, craft_story(5000, 5, 4));
    const RunResult result = run({story_path});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Checksum OK\n");
}

TEST(CheckVerdict, BadChecksumIsAVerdictAndTheCopyIsStillComplete)
{
    std::vector<uint8_t> story = craft_story(3000, 3, 2);
    const uint16_t actual = story_checksum(story, story.size());
    const uint16_t required = static_cast<uint16_t>(actual ^ 0x0F0F);
    set_story_word(story, 0x1C, required);
    const std::string story_path = scratch_path("bad.z3");
    const std::string copy_path = scratch_path("bad.copy");
    write_bytes(story_path, story);

    const RunResult result = run({story_path, copy_path});
    char expected[100];
    std::snprintf(expected, sizeof expected, "Checksum bad! actual checksum = %04x, required checksum = %04x\n",
                  static_cast<unsigned>(actual), static_cast<unsigned>(required));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_bytes(copy_path), story);
}

TEST(CheckVerdict, ChecksumWrapsAtSixteenBits)
{
    // 1,000 bytes of 0xFF behind the header sum to 255,000, far above 65,535.
    std::vector<uint8_t> story(1064, 0xFF);
    story[0] = 3;
    set_story_word(story, 0x1A, 1064 / 2);
    set_story_word(story, 0x1C, static_cast<uint16_t>(255000 % 65536));
    const std::string story_path = scratch_path("wrap.z3");
    write_bytes(story_path, story);
    EXPECT_EQ(run({story_path}).out, "Checksum OK\n");
}

// A story shorter than the 448 bytes of the first chunk is read and copied to its end, not
// past it; a story of the header alone sums nothing.
TEST(CheckVerdict, StoriesShorterThanOneBlock)
{
    for (const std::size_t size : {std::size_t{64}, std::size_t{66}, std::size_t{200}, std::size_t{510},
                                   std::size_t{512}, std::size_t{514}}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const std::vector<uint8_t> story = craft_story(size, 3, 2, static_cast<uint32_t>(size));
        const std::string story_path = scratch_path("small.z3");
        const std::string copy_path = scratch_path("small.copy");
        write_bytes(story_path, story);
        const RunResult result = run({story_path, copy_path});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "Checksum OK\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(read_bytes(copy_path), story);
    }
}

// The file ends before the header's length: the chunk that comes up short is reported with
// its counts, and the copy keeps the header and the whole chunks before it. errno is set
// beforehand to show that the description is not left over from an earlier call.
TEST(CheckShortRead, ReportsTheShortChunkAndKeepsTheChunksBefore)
{
    struct Case {
        const char* name;
        std::size_t file_size;
        uint16_t length_field;  // version 3: units of 2 bytes
        const char* counts;
        std::size_t copied;
    };
    const Case cases[] = {
        {"second chunk short", 1000, 600, "Got 488 bytes expected 512\n", 512},
        {"first chunk short", 300, 500, "Got 236 bytes expected 448\n", 64},
        {"last of several chunks short", 2000, 1100, "Got 464 bytes expected 512\n", 1536},
        {"chunk of the remainder short", 900, 490, "Got 388 bytes expected 468\n", 512},
        {"nothing behind the header", 64, 500, "Got 0 bytes expected 448\n", 64},
        // A length below the header's 64 bytes wraps the count around: the whole file is read.
        {"length field 1", 2000, 1, "Got 464 bytes expected 512\n", 1536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> story = craft_story(c.file_size, 3, 2);
        set_story_word(story, 0x1A, c.length_field);
        const std::string story_path = scratch_path("short.z3");
        const std::string copy_path = scratch_path("short.copy");
        write_bytes(story_path, story);
        errno = ENOENT;
        const RunResult result = run({story_path, copy_path});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("fread: story data: unexpected end of file\n") + c.counts);
        EXPECT_EQ(read_bytes(copy_path), first_bytes(story, c.copied));
    }
}

TEST(CheckPrompt, TypedSizeIsRoundedDownToWholeHeaderUnits)
{
    struct Case {
        uint8_t version;
        const char* typed;
    };
    // Each typed size rounds down to 1,000 bytes; the story file holds more.
    const Case cases[] = {{3, "1001\n"}, {1, "1000"}, {5, "1003\n"}, {4, "+1002\n"}, {8, "1007\n"}, {6, "  1000\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("version ") + std::to_string(c.version) + " typed " + c.typed);
        std::vector<uint8_t> story = craft_story(1000, c.version, 8);
        set_story_word(story, 0x1A, 0);
        const std::vector<uint8_t> file = with_trailing_bytes(story, 40);
        const std::string story_path = scratch_path("prompt.story");
        const std::string copy_path = scratch_path("prompt.copy");
        write_bytes(story_path, file);
        const RunResult result = run({story_path, copy_path}, c.typed);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, std::string(prompt) + "Checksum OK\n");
        EXPECT_EQ(result.err, "");
        // The copy's header keeps the length field of 0.
        EXPECT_EQ(read_bytes(copy_path), story);
    }
}

// Nothing numeric typed (or a size below the header) leaves a length of nothing: the count
// wraps around and the whole file is read up to the short read at its end.
TEST(CheckPrompt, NoUsableSizeReadsToTheEndOfTheFile)
{
    for (const char* typed : {"", "abc\n", "-\n", "0\n", "63\n"}) {
        SCOPED_TRACE(std::string("typed '") + typed + "'");
        std::vector<uint8_t> story = craft_story(1000, 3, 2);
        set_story_word(story, 0x1A, 0);
        const std::string story_path = scratch_path("nosize.z3");
        write_bytes(story_path, story);
        const RunResult result = run({story_path}, typed);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, prompt);
        EXPECT_EQ(result.err, "fread: story data: unexpected end of file\nGot 488 bytes expected 512\n");
    }
}

TEST(CheckPrompt, NotAskedWhenTheHeaderGivesALength)
{
    const std::string story_path = scratch_path("noprompt.z3");
    write_bytes(story_path, craft_story(1000, 3, 2));
    const RunResult result = run({story_path}, "2000\n");
    EXPECT_EQ(result.out, "Checksum OK\n");
}

TEST(CheckFailures, EachFailedFileOperationIsNamed)
{
    const std::string story_path = scratch_path("failures.z3");
    write_bytes(story_path, craft_story(1000, 3, 2));
    const std::string big_story_path = scratch_path("failures-big.z3");
    write_bytes(big_story_path, craft_story(60000, 3, 2));
    const std::string header_only_path = scratch_path("failures-short.z3");
    write_bytes(header_only_path, first_bytes(craft_story(1000, 3, 2), 63));

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"story missing", {scratch_path("no-such-story.z3")}, "", "fopen: input file: No such file or directory\n"},
        {"story is a directory", {scratch_path("")}, "", "fread: story header: Is a directory\n"},
        {"file shorter than the header", {header_only_path}, "", "fread: story header: unexpected end of file\n"},
        {"copy cannot be created",
         {story_path, scratch_path("no-such-directory/copy")},
         "",
         "fopen: output file: No such file or directory\n"},
        // The device takes everything into the stream's buffer: a small copy fails when closed,
        // after the verdict; a large one when the buffer is first written out.
        {"copy fails when closed", {story_path, "/dev/full"}, "Checksum OK\n",
         "fclose: output file: No space left on device\n"},
        {"copy fails while written", {big_story_path, "/dev/full"}, "", "fwrite: story data: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errno = ENOENT;
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

}  // namespace
