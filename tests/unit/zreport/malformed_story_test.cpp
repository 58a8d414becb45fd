// zreport's full report on damaged stories, and on the inputs the fuzz campaigns found: every
// run ends normally or with one of the tool's own failures and messages, and its output stays bounded.
#include <gtest/gtest.h>

#include "hostile_input.h"
#include "malformed_stories.h"
#include "zreport_main.h"

namespace {

TEST(MalformedStory, TruncatedStoriesReportOrFailWithReadError)
{
    expect_sound_story_runs(Tool::zreport, run_zreport, truncated_stories(), {"-f"});
}

TEST(MalformedStory, VersionBytesOutsideOneToEightAreRejected)
{
    expect_sound_story_runs(Tool::zreport, run_zreport, stories_with_every_version_byte(), {"-f"});
}

TEST(MalformedStory, TableAddressesOutOfTheFileIntoTheHeaderOrIntoEachOther)
{
    expect_sound_story_runs(Tool::zreport, run_zreport, stories_with_bad_table_addresses(), {"-f"});
    expect_sound_story_runs(Tool::zreport, run_zreport, stories_with_bad_table_addresses(), {"-f", "-s", "-c", "1"});
}

TEST(MalformedStory, SingleByteChangesInTheTables)
{
    expect_sound_story_runs(Tool::zreport, run_zreport, stories_with_changed_bytes(), {"-f", "-s"});
}

TEST(FuzzRegressions, InputsFoundByTheCampaignsRunSoundly)
{
    const std::pair<const char*, std::vector<std::string>> targets[] = {
        {"fuzz_zreport_i", {"-i"}}, {"fuzz_zreport_m", {"-m"}}, {"fuzz_zreport_a", {"-a"}},
        {"fuzz_zreport_o", {"-o"}}, {"fuzz_zreport_t", {"-t"}}, {"fuzz_zreport_g", {"-g"}},
        {"fuzz_zreport_d", {"-d"}}, {"fuzz_zreport_f", {"-f"}}, {"fuzz_zreport_fs", {"-f", "-s"}},
    };
    for (const auto& [target, options] : targets)
        expect_sound_regression_runs(Tool::zreport, run_zreport, target, options);
}

}  // namespace
