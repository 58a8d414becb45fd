// The program's own disk layer, through the built program: disk images of every geometry,
// and reads past their end failing as "sector not found".
#include "disk_image_builder.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string program_path = tool_path("bootcopy");

class BootcopyDiskImage : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(program_path)) {
            GTEST_SKIP() << "the bootcopy program is not built at " << program_path;
        }
        copy_path = scratch.file("bootcopy.copy");
        image_path = scratch.file("bootcopy.img");
    }
    const ScratchDir scratch;
    std::string copy_path;
    std::string image_path;
};

// Other sides and the ninth sector hold filler: a read from the wrong place shows in the copy.
TEST_F(BootcopyDiskImage, GeometryFollowsTheImageSize)
{
    struct Case {
        const char* name;
        DiskLayout layout;
        std::size_t extra_bytes;
    };
    const Case cases[] = {
        {"160 KB, one side of 8 sectors", {1, 8, 40}, 0},
        {"320 KB, two sides of 8 sectors", {2, 8, 40}, 0},
        {"180 KB, one side of 9 sectors", {1, 9, 40}, 0},
        {"360 KB, two sides of 9 sectors", {2, 9, 40}, 0},
        {"any other size, one side of 8 sectors", {1, 8, 40}, 1000},
        {"shorter image of one side of 8 sectors", {1, 8, 31}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> story = craft_story(100000, 3, 2);
        std::vector<uint8_t> image = build_disk_image(c.layout, story, 6);
        image.resize(image.size() + c.extra_bytes, 0xF6);
        write_bytes(image_path, image);
        const RunResult result = run_program(program_path, {copy_path, "6", "0", image_path});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "game copied OK\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(read_bytes(copy_path), story);
    }
}

TEST_F(BootcopyDiskImage, StartTracksZeroAndThirtyNine)
{
    for (const int start_track : {0, 39}) {
        SCOPED_TRACE(start_track);
        const std::vector<uint8_t> story = craft_story(4096, 3, 2, static_cast<uint32_t>(start_track));
        write_bytes(image_path, build_disk_image({2, 9, 40}, story, start_track));
        const RunResult result = run_program(program_path, {copy_path, std::to_string(start_track), "1", image_path});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "game copied OK\n");
        EXPECT_EQ(read_bytes(copy_path), story);
    }
}

// A read reaching past the end of the image fails three times with status 4; the copy keeps
// the tracks before, and is not made when the first track cannot be read.
TEST_F(BootcopyDiskImage, ReadPastTheEndIsSectorNotFound)
{
    const std::vector<uint8_t> story = craft_story(20000, 3, 2);
    const std::vector<uint8_t> image = build_disk_image(boot_disk_layout, story, 6);
    struct Case {
        std::size_t image_size;
        const char* err;
        std::size_t copied;
        bool copy_made;
    };
    const Case cases[] = {
        {7 * 4096 + 4095, "error 4 from drive #0, track #7\n", 4096, true},  // track 7 one byte short
        {8 * 4096 + 512, "error 4 from drive #0, track #8\n", 8192, true},
        {2000, "error 4 from drive #0, track #6\n", 0, false},
        {0, "error 4 from drive #0, track #6\n", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        write_bytes(image_path, std::vector<uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(c.image_size)));
        const RunResult result = run_program(program_path, {copy_path, "6", "0", image_path});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        ASSERT_EQ(std::filesystem::exists(copy_path), c.copy_made);
        if (c.copy_made) {
            EXPECT_EQ(read_bytes(copy_path), std::vector<uint8_t>(story.begin(), story.begin() + static_cast<std::ptrdiff_t>(c.copied)));
        }
        std::filesystem::remove(copy_path);
    }
}

// An image or device that cannot be opened answers like a drive that is not ready; the copy is
// made only once a track has been read, so none is left behind.
TEST_F(BootcopyDiskImage, MissingImageIsADriveNotReady)
{
    const RunResult result = run_program(program_path, {copy_path, "6", "1", scratch.file("no-such-image.img")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error 128 from drive #1, track #6\n");
    EXPECT_FALSE(std::filesystem::exists(copy_path));
}

TEST_F(BootcopyDiskImage, ProgramPrintsItsUsageText)
{
    const RunResult result = run_program(program_path, {});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "usage: " + program_path + " story-file-name [start track [drive]]\n\n"
              "bootcopy version 6/8 - convert Infocom boot disks to files. By Zorvath\n"
              "Works with V3 Infocom games.\n");
}

}  // namespace
