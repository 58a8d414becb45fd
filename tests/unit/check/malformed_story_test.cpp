// check on damaged stories, and on the inputs the fuzz campaigns found: every run ends with
// a verdict or one of the tool's own failures and messages, and its output stays bounded.
#include <gtest/gtest.h>

#include "check_main.h"
#include "hostile_input.h"
#include "malformed_stories.h"
#include "picture_writer.h"
#include "program_runner.h"

namespace {

void expect_sound_runs(const std::vector<MalformedStory>& stories)
{
    ScratchDir dir;
    const std::string path = dir.file("story.z");
    for (const MalformedStory& story : stories) {
        write_binary_file(path, story.bytes);
        const RunResult run = run_in_process(run_check, "check", {path, dir.file("copy.z")});
        EXPECT_EQ(judge_hostile_run(Tool::check, run, story.bytes.size()), "") << story.name;
        if (story.bytes.size() < 64) {
            EXPECT_EQ(run.status, 1) << story.name;
            EXPECT_EQ(run.err.rfind("fread: story header: ", 0), 0u) << story.name << ": " << run.err;
        }
    }
}

TEST(MalformedStory, TruncatedStoriesFailWithTheShortRead)
{
    expect_sound_runs(truncated_stories());
}

TEST(MalformedStory, EveryVersionByteGivesAVerdictOrAShortRead)
{
    expect_sound_runs(stories_with_every_version_byte());
}

TEST(MalformedStory, ChangedHeaderAndTableBytes)
{
    expect_sound_runs(stories_with_bad_table_addresses());
    expect_sound_runs(stories_with_changed_bytes());
}

TEST(FuzzRegressions, CheckInputsFoundByTheCampaignsRunSoundly)
{
    std::vector<MalformedStory> stories;
    for (const std::string& input : fuzz_regression_inputs("fuzz_check"))
        stories.push_back({input, read_binary_file(input), ""});
    expect_sound_runs(stories);
}

}  // namespace
