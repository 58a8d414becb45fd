// The built bootcopy program where the user's files are at stake: paths swapped, an existing
// file in the copy's place, an image that is missing, is no disk or is cut short, a copy that
// is the image, a copy that cannot be written completely, standard output that cannot be
// written, closed standard descriptors, --help and --version.
#include "disk_image_builder.h"
#include "program_runner.h"
#include "shell_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string program_path = tool_path("bootcopy");

class BootcopySafety : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(program_path)) {
            GTEST_SKIP() << "the bootcopy program is not built at " << program_path;
        }
        image_path = scratch.file("disk.img");
        write_bytes(image_path, image);
    }
    RunResult run(const std::vector<std::string>& arguments) const
    {
        return run_program(program_path, arguments, "", scratch.path);
    }
    const ScratchDir scratch;
    const std::vector<uint8_t> story = craft_story(30000, 3, 2);
    const std::vector<uint8_t> image = build_disk_image(boot_disk_layout, story, 6);
    std::string image_path;
};

// `bootcopy disk.img 6 0 story.z3`: the story file is read as an image of odd size, and its
// track 6 (bytes 24,576 to 28,671 of 30,000) can be read, so only the length of disk.img keeps
// it: a disk image is longer than any version 3 story, and is left with every byte.
TEST_F(BootcopySafety, SwappedPathsLeaveTheImageAlone)
{
    write_bytes(scratch.file("story.z3"), story);
    struct Case {
        DiskLayout layout;
        const char* size;
    };
    const Case cases[] = {{boot_disk_layout, "163840"}, {{2, 9, 40}, "368640"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> disk = build_disk_image(c.layout, story, 6);
        write_bytes(image_path, disk);
        const RunResult result = run({"disk.img", "6", "0", "story.z3"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("disk.img: an existing file of ") + c.size +
                                  " bytes, more than a version 3 story holds: not overwritten\n");
        EXPECT_EQ(read_bytes(image_path), disk);
        EXPECT_EQ(read_bytes(scratch.file("story.z3")), story);
    }
}

// An existing file as long as a version 3 story can be (twice 0xFFFF bytes) may be an earlier
// copy and is replaced; one byte more and it is kept, also when named through a link.
TEST_F(BootcopySafety, ExistingFileIsReplacedOnlyWhenAStoryCouldBeThatLong)
{
    struct Case {
        const char* copy;
        std::size_t existing_size;
        const char* err;  // empty: replaced by the copy
    };
    const Case cases[] = {
        {"out.z3", 3, ""},
        {"out.z3", 131070, ""},
        {"out.z3", 131071, "out.z3: an existing file of 131071 bytes, more than a version 3 story holds: not overwritten\n"},
        {"link.z3", 131071, "link.z3: an existing file of 131071 bytes, more than a version 3 story holds: not overwritten\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.copy) + " of " + std::to_string(c.existing_size) + " bytes");
        std::filesystem::remove(scratch.file("out.z3"));
        std::filesystem::remove(scratch.file("link.z3"));
        const std::vector<uint8_t> existing(c.existing_size, 0xE5);
        write_bytes(scratch.file("out.z3"), existing);
        if (std::string(c.copy) == "link.z3") {
            std::filesystem::create_symlink(scratch.file("out.z3"), scratch.file("link.z3"));
        }
        const RunResult result = run({c.copy, "6", "0", "disk.img"});
        EXPECT_EQ(result.err, c.err);
        if (*c.err == '\0') {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.out, "game copied OK\n");
            EXPECT_EQ(read_bytes(scratch.file("out.z3")), story);
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(read_bytes(scratch.file("out.z3")), existing);
        }
    }
}

TEST_F(BootcopySafety, CopyThatIsTheImageIsRefused)
{
    std::filesystem::create_symlink(image_path, scratch.file("symbolic.img"));
    std::filesystem::create_hard_link(image_path, scratch.file("hard.img"));
    struct Case {
        const char* copy;
        const char* image;
    };
    const Case cases[] = {{"disk.img", "disk.img"}, {"symbolic.img", "disk.img"}, {"hard.img", "disk.img"},
                          {"disk.img", "symbolic.img"}, {"./disk.img", "hard.img"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.copy) + " from " + c.image);
        const RunResult result = run({c.copy, "6", "0", c.image});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string(c.copy) + ": the copy would overwrite the disk image\n");
        EXPECT_EQ(read_bytes(image_path), image);
    }
}

// What is not a disk is refused before any file is made; a missing image is a drive that is
// not ready, and leaves no empty copy either.
TEST_F(BootcopySafety, ImageThatIsNoDiskMakesNoCopy)
{
    std::filesystem::create_directory(scratch.file("folder"));
    ASSERT_EQ(::mkfifo(scratch.file("fifo").c_str(), 0600), 0);
    struct Case {
        const char* image;
        const char* err;
    };
    const Case cases[] = {
        {"folder", "folder: a directory, not a disk image\n"},
        {"fifo", "fifo: a pipe, not a disk image: its tracks are read by position\n"},
        {"missing.img", "error 128 from drive #0, track #6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const RunResult result = run({"out.z3", "6", "0", c.image});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(scratch.file("out.z3")));
    }
}

// An image of odd size, cut off by a failing disk, is read up to its end: tracks 6 to 8 end at
// byte 36,864 of its 40,000, track 9 reaches past the end (sector not found), and the copy keeps
// the three tracks read.
TEST_F(BootcopySafety, ImageOfOddSizeIsSalvagedUpToItsEnd)
{
    write_bytes(scratch.file("odd.img"), std::vector<uint8_t>(image.begin(), image.begin() + 40000));
    const RunResult result = run({"out.z3", "6", "0", "odd.img"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error 4 from drive #0, track #9\n");
    EXPECT_EQ(read_bytes(scratch.file("out.z3")), std::vector<uint8_t>(story.begin(), story.begin() + 3 * 4096));
}

// A copy that cannot be written completely is no copy: neither at a write nor at the close.
TEST_F(BootcopySafety, CopyThatCannotBeWrittenIsAFailure)
{
    for (const std::size_t size : {std::size_t{30000}, std::size_t{4000}}) {
        SCOPED_TRACE(size);
        write_bytes(image_path, build_disk_image(boot_disk_layout, craft_story(size, 3, 2), 6));
        const RunResult result = run({"/dev/full", "6", "0", "disk.img"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err == "fwrite: No space left on device\n" ||
                    result.err == "fclose: No space left on device\n")
            << result.err;
    }
}

TEST_F(BootcopySafety, StandardOutputThatCannotBeWrittenIsAFailure)
{
    const RunResult result = run_in_shell(exec_with(">/dev/full"), {program_path, "out.z3", "6", "0", "disk.img"}, scratch.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "fwrite: standard output: No space left on device\n");
    EXPECT_EQ(read_bytes(scratch.file("out.z3")), story);
}

// With descriptor 1 closed the copy would be opened on it and "game copied OK" written into
// it; with descriptor 2 closed, the verdict "game copy failed!".
TEST_F(BootcopySafety, ClosedStandardDescriptorsAreNotTakenByTheCopy)
{
    std::vector<uint8_t> bad_checksum = story;
    bad_checksum[1000] ^= 0xFF;
    const std::vector<uint8_t> bad_image = build_disk_image(boot_disk_layout, bad_checksum, 6);
    struct Case {
        const char* redirection;
        const std::vector<uint8_t>& disk;
        const std::vector<uint8_t>& copied;
    };
    const Case cases[] = {{">&-", image, story}, {"2>&-", bad_image, bad_checksum}, {">&- 2>&-", bad_image, bad_checksum}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.redirection);
        write_bytes(image_path, c.disk);
        const RunResult result = run_in_shell(exec_with(c.redirection), {program_path, "out.z3", "6", "0", "disk.img"}, scratch.path);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_bytes(scratch.file("out.z3")), c.copied);
    }
}

TEST_F(BootcopySafety, HelpAndVersionAsTheOnlyArgument)
{
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, "usage: " + program_path + " story-file-name [start track [drive]]\n\n"
                        "bootcopy version 6/8 - convert Infocom boot disks to files. By Zorvath\n"
                        "Works with V3 Infocom games.\n");
    EXPECT_EQ(help.err, "");
    const RunResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "bootcopy (zstorytools) " ZTOOLS_VERSION "\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("--help")));
    EXPECT_FALSE(std::filesystem::exists(scratch.file("--version")));
    // Followed by more arguments, --help is the story file's name, as any other word.
    const RunResult copy = run({"--help", "6", "0", "disk.img"});
    EXPECT_EQ(copy.status, 0);
    EXPECT_EQ(read_bytes(scratch.file("--help")), story);
}

}  // namespace
