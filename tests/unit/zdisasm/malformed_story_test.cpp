// zdisasm on damaged stories, and on the inputs the fuzz campaigns found: every
// run ends normally or with one of the tool's own failures and messages, and its output stays bounded.
#include <gtest/gtest.h>

#include "hostile_input.h"
#include "malformed_stories.h"
#include "picture_writer.h"
#include "program_runner.h"
#include "zdisasm_main.h"

namespace {

void expect_sound_runs(const std::vector<MalformedStory>& stories, const std::vector<std::string>& options)
{
    ScratchDir dir;
    const std::string path = dir.file("story.z");
    for (const MalformedStory& story : stories) {
        write_binary_file(path, story.bytes);
        std::vector<std::string> args = options;
        args.push_back(path);
        const RunResult run = run_in_process(run_zdisasm, "zdisasm", args);
        const std::string verdict = judge_hostile_run(Tool::zdisasm, run, story.bytes.size());
        EXPECT_EQ(verdict, "") << story.name;
        if (!story.required_failure.empty()) {
            EXPECT_EQ(run.status, 1) << story.name;
            EXPECT_EQ(run.err, story.required_failure) << story.name;
        }
    }
}

TEST(MalformedStory, TruncatedStoriesReportOrFailWithReadError)
{
    expect_sound_runs(truncated_stories(), {});
}

TEST(MalformedStory, VersionBytesOutsideOneToEightAreRejected)
{
    expect_sound_runs(stories_with_every_version_byte(), {});
}

TEST(MalformedStory, TableAddressesOutOfTheFileIntoTheHeaderOrIntoEachOther)
{
    expect_sound_runs(stories_with_bad_table_addresses(), {});
    expect_sound_runs(stories_with_bad_table_addresses(), {"-d", "-a", "-n", "-s"});
}

TEST(MalformedStory, SingleByteChangesInTheTables)
{
    expect_sound_runs(stories_with_changed_bytes(), {});
    expect_sound_runs(stories_with_changed_bytes(), {"-d", "-a", "-n", "-s"});
}

TEST(FuzzRegressions, InputsFoundByTheCampaignsRunSoundly)
{
    const std::pair<const char*, std::vector<std::string>> targets[] = {
        {"fuzz_zdisasm", {}}, {"fuzz_zdisasm_dans", {"-d", "-a", "-n", "-s"}},
    };
    for (const auto& [target, options] : targets) {
        for (const std::string& input : fuzz_regression_inputs(target)) {
            std::vector<std::string> args = options;
            args.push_back(input);
            const RunResult run = run_in_process(run_zdisasm, "zdisasm", args);
            EXPECT_EQ(judge_hostile_run(Tool::zdisasm, run, read_binary_file(input).size()), "") << input;
        }
    }
}

}  // namespace
