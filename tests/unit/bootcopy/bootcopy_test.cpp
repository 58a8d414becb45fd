// bootcopy run in-process over the memory disk: arguments, the track loop, retries and resets,
// disk errors and failure reports.
#include "failure.h"
#include "bootcopy_main.h"
#include "disk_image_builder.h"
#include "memory_disk.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr std::size_t track_size = 4096;

RunResult run(const std::vector<std::string>& arguments)
{
    return run_in_process(run_bootcopy, "bootcopy", arguments);
}

std::vector<int> track_range(int first, int last)
{
    std::vector<int> tracks(static_cast<std::size_t>(last - first + 1));
    std::iota(tracks.begin(), tracks.end(), first);
    return tracks;
}

std::vector<uint8_t> first_bytes(const std::vector<uint8_t>& bytes, std::size_t count)
{
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size()))};
}

// A version 3 story (length field in units of 2 bytes) on a boot disk from `start_track`.
std::vector<uint8_t> load_story(std::size_t size, int start_track, uint32_t seed = 1)
{
    std::vector<uint8_t> story = craft_story(size, 3, 2, seed);
    memory_disk_load(build_disk_image(boot_disk_layout, story, start_track));
    return story;
}

class Bootcopy : public testing::Test {
protected:
    void SetUp() override
    {
        memory_disk_clear();
        copy_path = scratch.file("bootcopy.copy");
    }
    const ScratchDir scratch;
    std::string copy_path;
};

TEST_F(Bootcopy, NoArgumentPrintsTheUsageText)
{
    const RunResult result = run({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "usage: bootcopy story-file-name [start track [drive]]\n\n"
              "bootcopy version 6/8 - convert Infocom boot disks to files. By Zorvath\n"
              "Works with V3 Infocom games.\n");
    EXPECT_TRUE(memory_disk_log().reads.empty());
}

// The drive is tested before the track; neither error creates the story file or reads the disk.
TEST_F(Bootcopy, InvalidDriveOrTrackIsReported)
{
    struct Case {
        std::vector<std::string> arguments;  // behind the file name
        const char* err;
    };
    const Case cases[] = {
        {{"6", "2"}, "invalid drive #2\n"},
        {{"6", "-1"}, "invalid drive #-1\n"},
        {{"40", "2"}, "invalid drive #2\n"},
        {{"abc", "7up"}, "invalid drive #7\n"},
        {{"40"}, "invalid track #40\n"},
        {{"-1", "1"}, "invalid track #-1\n"},
        {{"39999"}, "invalid track #39999\n"},
        {{"99999999999999999999"}, "invalid track #2147483647\n"},
        {{"-99999999999999999999"}, "invalid track #-2147483648\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        memory_disk_clear();
        std::vector<std::string> arguments{copy_path};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(copy_path));
        EXPECT_TRUE(memory_disk_log().reads.empty());
    }
}

// Every track request is head 0, sectors 1 to 8 of the chosen drive; numbers stop at the first
// character that is not a digit and count as 0 when they do not begin with one.
TEST_F(Bootcopy, ArgumentsChooseTheStartTrackAndTheDrive)
{
    struct Case {
        std::vector<std::string> arguments;  // behind the file name
        int start_track;
        int drive;
    };
    const Case cases[] = {
        {{}, 6, 0},
        {{"abc"}, 0, 0},
        {{"12abc"}, 12, 0},
        {{"+3"}, 3, 0},
        {{"39"}, 39, 0},
        {{"-0"}, 0, 0},
        {{"0", "1"}, 0, 1},
        {{"5", "+1"}, 5, 1},
        {{"5", "0x1"}, 5, 0},
        {{"5", "none"}, 5, 0},
        {{"5", "1", "disk.img", "ignored"}, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start_track) + " drive " + std::to_string(c.drive));
        memory_disk_clear();
        load_story(4096, c.start_track);
        std::vector<std::string> arguments{copy_path};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "game copied OK\n");
        ASSERT_EQ(memory_disk_log().reads.size(), 1u);
        const DiskRequest& request = memory_disk_log().reads[0];
        EXPECT_EQ(request.track, c.start_track);
        EXPECT_EQ(request.drive, c.drive);
        EXPECT_EQ(request.head, 0);
        EXPECT_EQ(request.first_sector, 1);
        EXPECT_EQ(request.sector_count, 8);
    }
}

TEST_F(Bootcopy, FourthArgumentNamesTheImageAndTheLayerIsReleased)
{
    load_story(4096, 6);
    run({copy_path});
    EXPECT_FALSE(memory_disk_log().image_selected);
    EXPECT_EQ(memory_disk_log().releases, 1);

    memory_disk_clear();
    run({copy_path, "6", "1", "disk.img"});
    EXPECT_TRUE(memory_disk_log().image_selected);
    EXPECT_EQ(memory_disk_log().selected_image, "disk.img");
    EXPECT_EQ(memory_disk_log().releases, 1);

    memory_disk_clear();
    memory_disk_fail(6, 3, 0x8000);
    run({copy_path, "6", "0", "disk.img"});
    EXPECT_EQ(memory_disk_log().releases, 1);
}

TEST_F(Bootcopy, CopiesExactlyTheStoryAndStopsWithItsLastTrack)
{
    struct Case {
        int start_track;
        std::size_t size;
        int last_track;
    };
    const Case cases[] = {
        {6, 100000, 30},  // tracks 7 to 29 whole, track 30 the last 1,696 bytes
        {0, 50000, 12},   {6, 4098, 7}, {6, 8192, 7},   {38, 8192, 39},
        {6, 4096, 6},     // a story of one track stops there: no further track is read
        {39, 4096, 39},   {0, 131070, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start_track) + " size " + std::to_string(c.size));
        memory_disk_clear();
        const std::vector<uint8_t> story = load_story(c.size, c.start_track, static_cast<uint32_t>(c.size));
        const RunResult result = run({copy_path, std::to_string(c.start_track)});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "game copied OK\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(memory_disk_tracks_read(), track_range(c.start_track, c.last_track));
        EXPECT_EQ(read_bytes(copy_path), story);
    }
}

TEST_F(Bootcopy, HundredThousandByteStoryEndsWith1696BytesOfTrack30)
{
    const std::vector<uint8_t> story = load_story(100000, 6);
    const RunResult result = run({copy_path});
    EXPECT_EQ(result.out, "game copied OK\n");
    EXPECT_EQ(memory_disk_tracks_read(), track_range(6, 30));
    EXPECT_EQ(read_bytes(copy_path).size(), 24 * track_size + 1696);
}

TEST_F(Bootcopy, StoryLongerThanTheTracksEndsWithTrack39)
{
    const std::vector<uint8_t> story = load_story(130000, 10);
    const RunResult result = run({copy_path, "10"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "game copy failed!\n");
    EXPECT_EQ(memory_disk_tracks_read(), track_range(10, 39));
    EXPECT_EQ(read_bytes(copy_path), first_bytes(story, 30 * track_size));
}

TEST_F(Bootcopy, ChecksumThatDiffersIsAVerdict)
{
    std::vector<uint8_t> story = craft_story(10000, 3, 2);
    set_story_word(story, 0x1C, static_cast<uint16_t>(story_checksum(story, story.size()) + 1));
    memory_disk_load(build_disk_image(boot_disk_layout, story, 6));
    const RunResult result = run({copy_path});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "game copy failed!\n");
    EXPECT_EQ(read_bytes(copy_path), story);
}

// A story length below one track wraps the count of bytes still to copy around: every track
// up to 39 is copied whole, and the checksum covers all of them.
TEST_F(Bootcopy, LengthFieldBelow2048CopiesEveryTrackWhole)
{
    for (const uint16_t length_field : {uint16_t{0}, uint16_t{1}, uint16_t{1000}, uint16_t{2047}}) {
        SCOPED_TRACE("length field " + std::to_string(length_field));
        memory_disk_clear();
        std::vector<uint8_t> story = craft_story(3000, 3, 2);
        set_story_word(story, 0x1A, length_field);
        const std::vector<uint8_t> image = build_disk_image(boot_disk_layout, story, 6, 0);
        memory_disk_load(image);
        const std::vector<uint8_t> expected(image.begin() + 6 * track_size, image.end());
        const RunResult result = run({copy_path});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(memory_disk_tracks_read(), track_range(6, 39));
        EXPECT_EQ(read_bytes(copy_path), expected);
        // The zero filler behind the story adds nothing to its checksum.
        EXPECT_EQ(result.out, "game copied OK\n");
        // Tracks 6 to 39 make 139,264 bytes, more than a story can be: the next run would
        // keep this copy rather than replace it.
        std::filesystem::remove(copy_path);
    }
}

TEST_F(Bootcopy, ReadFailingTwiceIsRetriedAfterTwoResets)
{
    const std::vector<uint8_t> story = load_story(20000, 6);
    memory_disk_fail(8, 1, 0x0400);
    memory_disk_fail(8, 1, 0x8000);
    const RunResult result = run({copy_path, "6", "1"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "game copied OK\n");
    EXPECT_EQ(memory_disk_tracks_read(), (std::vector<int>{6, 7, 8, 8, 8, 9, 10}));
    EXPECT_EQ(memory_disk_log().resets, (std::vector<int>{1, 1}));
    EXPECT_EQ(read_bytes(copy_path), story);
}

// The third failed attempt ends the copy with the status of that attempt; the file keeps the
// tracks before.
TEST_F(Bootcopy, ReadFailingThreeTimesIsADiskError)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> results;  // of the three attempts on track 9
        std::string drive;
        const char* err;
    };
    const Case cases[] = {
        {"same status", {0x0400, 0x0400, 0x0400}, "0", "error 4 from drive #0, track #9\n"},
        {"last status counts", {0x0400, 0x1000, 0x8000}, "1", "error 128 from drive #1, track #9\n"},
        {"status 2", {0x0200, 0x0200, 0x0208}, "0", "error 2 from drive #0, track #9\n"},
        // A short read reporting no error is no complete track either.
        {"short read without status", {0x0007, 0x0000, 0x0007}, "0", "error 0 from drive #0, track #9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memory_disk_clear();
        const std::vector<uint8_t> story = load_story(100000, 6);
        for (const uint16_t attempt : c.results) {
            memory_disk_fail(9, 1, attempt);
        }
        const RunResult result = run({copy_path, "6", c.drive});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(memory_disk_tracks_read(), (std::vector<int>{6, 7, 8, 9, 9, 9}));
        EXPECT_EQ(memory_disk_log().resets, std::vector<int>(3, std::stoi(c.drive)));
        EXPECT_EQ(read_bytes(copy_path), first_bytes(story, 3 * track_size));
    }
}

// The story file is created once the first track is read: a disk that cannot be read leaves
// no empty copy behind, and an existing file of that name untouched.
TEST_F(Bootcopy, FirstTrackUnreadableCreatesNoFile)
{
    // Nothing on the disk: every read is "sector not found".
    const RunResult result = run({copy_path, "6"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "error 4 from drive #0, track #6\n");
    EXPECT_FALSE(std::filesystem::exists(copy_path));

    const std::vector<uint8_t> earlier{1, 2, 3};
    write_bytes(copy_path, earlier);
    EXPECT_EQ(run({copy_path, "6"}).status, 1);
    EXPECT_EQ(read_bytes(copy_path), earlier);
}

TEST_F(Bootcopy, FailedFileOperationsAreNamed)
{
    struct Case {
        std::string path;
        const char* err;
        bool disk_read;
    };
    // The disk is read before the story file is created.
    const Case cases[] = {
        {scratch.file("no-such-directory/copy"), "fopen: No such file or directory\n", true},
        {"", "fopen: No such file or directory\n", true},
        {"/dev/full", "fwrite: No space left on device\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        memory_disk_clear();
        load_story(100000, 6);
        errno = EINVAL;
        const RunResult result = run({c.path});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(!memory_disk_log().reads.empty(), c.disk_read);
    }
}

// A failed call that sets no error number is not described by whatever an earlier call left.
TEST(BootcopyFailure, FailureWithoutAnErrorNumberSaysTheFileEnded)
{
    testing::internal::CaptureStderr();
    errno = 0;
    EXPECT_THROW(fail_operation("fwrite"), ToolFailure);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fwrite: unexpected end of file\n");
}

TEST_F(Bootcopy, RunsAgainInTheSameProcess)
{
    const std::vector<uint8_t> story = load_story(30000, 6);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const RunResult result = run({copy_path});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "game copied OK\n");
        EXPECT_EQ(read_bytes(copy_path), story);
    }
    EXPECT_EQ(memory_disk_log().releases, 2);
}

}  // namespace
