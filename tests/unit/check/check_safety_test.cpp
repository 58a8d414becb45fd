// The built check program where the user's files are at stake: a copy path that is the story,
// standard output that cannot be written, closed standard descriptors, a pipe as the story,
// and the --help and --version requests.
#include "disk_image_builder.h"
#include "program_runner.h"
#include "shell_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string program_path = tool_path("check");

const char* const usage_text_tail =
    " story-file\n\n"
    "CHECK version 7/2 - verify Infocom story files. By Zorvath\n"
    "Works with V1 to V8 Infocom games.\n";

class CheckSafety : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(program_path)) {
            GTEST_SKIP() << "the check program is not built at " << program_path;
        }
        story_path = scratch.file("story.z3");
        write_bytes(story_path, story);
    }
    const ScratchDir scratch;
    const std::vector<uint8_t> story = craft_story(20000, 3, 2);
    std::string story_path;
};

// The copy would be created (emptied) before the story is read: the story file by any name
// is refused, and stays as it was.
TEST_F(CheckSafety, CopyThatIsTheStoryIsRefused)
{
    std::filesystem::create_symlink(story_path, scratch.file("symbolic.z3"));
    std::filesystem::create_hard_link(story_path, scratch.file("hard.z3"));
    for (const char* copy : {"story.z3", "./story.z3", "symbolic.z3", "hard.z3"}) {
        SCOPED_TRACE(copy);
        const RunResult result = run_program(program_path, {"story.z3", copy}, "", scratch.path);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string(copy) + ": the copy would overwrite the story file\n");
        EXPECT_EQ(read_bytes(story_path), story);
    }
    // A story reached through the link, copied to the file itself.
    const RunResult result = run_program(program_path, {"symbolic.z3", "story.z3"}, "", scratch.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_bytes(story_path), story);
}

TEST_F(CheckSafety, StandardOutputThatCannotBeWrittenIsAFailure)
{
    const RunResult result = run_in_shell(exec_with(">/dev/full"), {program_path, story_path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "fwrite: standard output: No space left on device\n");

    // The copy is written all the same; only the verdict is lost.
    const std::string copy_path = scratch.file("copy.z3");
    const RunResult with_copy = run_in_shell(exec_with(">/dev/full"), {program_path, story_path, copy_path});
    EXPECT_EQ(with_copy.status, 1);
    EXPECT_EQ(read_bytes(copy_path), story);
}

// A reader that goes away ends the program without a message: by the signal, or where the
// signal is ignored, by the failed write.
TEST_F(CheckSafety, ReaderThatClosesThePipeEndsTheRunQuietly)
{
    const RunResult by_signal = run_in_shell("\"$@\" | true", {program_path, story_path});
    EXPECT_EQ(by_signal.err, "");
    const RunResult ignored = run_in_shell("trap '' PIPE; \"$@\" | (exec <&-; sleep 0.2)", {program_path, story_path});
    EXPECT_EQ(ignored.err, "");
}

// With a standard descriptor closed, the story would otherwise be opened on it, and the
// copy on the next: the verdict or a failure report would be written into one of them.
TEST_F(CheckSafety, ClosedStandardDescriptorsAreNotTakenByTheFiles)
{
    for (const char* redirection : {">&-", "2>&-", "<&-", ">&- 2>&-"}) {
        SCOPED_TRACE(redirection);
        const std::string copy_path = scratch.file("copy.z3");
        const RunResult result = run_in_shell(exec_with(redirection), {program_path, story_path, copy_path});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_bytes(copy_path), story);
        EXPECT_EQ(read_bytes(story_path), story);
    }
    // A failure report with standard output and error closed stays out of the copy too (the
    // story would take descriptor 1 and the copy descriptor 2).
    std::vector<uint8_t> short_story = story;
    short_story.resize(10000);
    write_bytes(story_path, short_story);
    const std::string copy_path = scratch.file("short-copy.z3");
    const RunResult result = run_in_shell(exec_with(">&- 2>&-"), {program_path, story_path, copy_path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_bytes(copy_path).size(), 64u + 448u + 18u * 512u);
}

// The story is read from start to end, so a pipe gives the same verdict and copy as the file.
TEST_F(CheckSafety, StoryFromAPipe)
{
    const std::string copy_path = scratch.file("copy.z3");
    const RunResult result =
        run_in_shell("cat \"$2\" | \"$1\" /dev/stdin \"$3\"", {program_path, story_path, copy_path});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Checksum OK\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_bytes(copy_path), story);
}

TEST_F(CheckSafety, HelpAndVersionAsTheOnlyArgument)
{
    const RunResult help = run_program(program_path, {"--help"}, "", scratch.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, "usage: " + program_path + usage_text_tail);
    EXPECT_EQ(help.err, "");
    const RunResult version = run_program(program_path, {"--version"}, "", scratch.path);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "check (zstorytools) " ZTOOLS_VERSION "\n");
    EXPECT_EQ(version.err, "");
    // Anywhere else they are file names, as any other word.
    const RunResult with_more = run_program(program_path, {"--help", "copy"}, "", scratch.path);
    EXPECT_EQ(with_more.status, 1);
    EXPECT_EQ(with_more.err, "fopen: input file: No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("copy")));
    const RunResult full = run_in_shell(exec_with(">/dev/full"), {program_path, "--version"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "fwrite: standard output: No space left on device\n");
}

}  // namespace
