// zreport's full report on damaged stories, and on the inputs the fuzz campaigns found: every
// run ends normally or with one of the tool's own failures and messages, and its output stays bounded.
#include <gtest/gtest.h>

#include "hostile_input.h"
#include "malformed_stories.h"
#include "picture_writer.h"
#include "program_runner.h"
#include "zreport_main.h"

namespace {

void expect_sound_runs(const std::vector<MalformedStory>& stories, const std::vector<std::string>& options)
{
    ScratchDir dir;
    const std::string path = dir.file("story.z");
    for (const MalformedStory& story : stories) {
        write_binary_file(path, story.bytes);
        std::vector<std::string> args = options;
        args.push_back(path);
        const RunResult run = run_in_process(run_zreport, "zreport", args);
        const std::string verdict = judge_hostile_run(Tool::zreport, run, story.bytes.size());
        EXPECT_EQ(verdict, "") << story.name;
        if (!story.required_failure.empty()) {
            EXPECT_EQ(run.status, 1) << story.name;
            EXPECT_EQ(run.err, story.required_failure) << story.name;
        }
    }
}

TEST(MalformedStory, TruncatedStoriesReportOrFailWithReadError)
{
    expect_sound_runs(truncated_stories(), {"-f"});
}

TEST(MalformedStory, VersionBytesOutsideOneToEightAreRejected)
{
    expect_sound_runs(stories_with_every_version_byte(), {"-f"});
}

TEST(MalformedStory, TableAddressesOutOfTheFileIntoTheHeaderOrIntoEachOther)
{
    expect_sound_runs(stories_with_bad_table_addresses(), {"-f"});
    expect_sound_runs(stories_with_bad_table_addresses(), {"-f", "-s", "-c", "1"});
}

TEST(MalformedStory, SingleByteChangesInTheTables)
{
    expect_sound_runs(stories_with_changed_bytes(), {"-f", "-s"});
}

TEST(FuzzRegressions, InputsFoundByTheCampaignsRunSoundly)
{
    const std::pair<const char*, std::vector<std::string>> targets[] = {
        {"fuzz_zreport_i", {"-i"}}, {"fuzz_zreport_m", {"-m"}}, {"fuzz_zreport_a", {"-a"}},
        {"fuzz_zreport_o", {"-o"}}, {"fuzz_zreport_t", {"-t"}}, {"fuzz_zreport_g", {"-g"}},
        {"fuzz_zreport_d", {"-d"}}, {"fuzz_zreport_f", {"-f"}}, {"fuzz_zreport_fs", {"-f", "-s"}},
    };
    for (const auto& [target, options] : targets) {
        for (const std::string& input : fuzz_regression_inputs(target)) {
            std::vector<std::string> args = options;
            args.push_back(input);
            const RunResult run = run_in_process(run_zreport, "zreport", args);
            EXPECT_EQ(judge_hostile_run(Tool::zreport, run, read_binary_file(input).size()), "") << input;
        }
    }
}

}  // namespace
