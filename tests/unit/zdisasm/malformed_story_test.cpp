// zdisasm on damaged stories, and on the inputs the fuzz campaigns found: every
// run ends normally or with one of the tool's own failures and messages, and its output stays bounded.
#include <gtest/gtest.h>

#include "hostile_input.h"
#include "malformed_stories.h"
#include "zdisasm_main.h"

namespace {

const std::vector<std::string> every_option = {"-d", "-a", "-n", "-s"};

TEST(MalformedStory, TruncatedStoriesReportOrFailWithReadError)
{
    expect_sound_story_runs(Tool::zdisasm, run_zdisasm, truncated_stories(), {});
}

TEST(MalformedStory, VersionBytesOutsideOneToEightAreRejected)
{
    expect_sound_story_runs(Tool::zdisasm, run_zdisasm, stories_with_every_version_byte(), {});
}

TEST(MalformedStory, TableAddressesOutOfTheFileIntoTheHeaderOrIntoEachOther)
{
    expect_sound_story_runs(Tool::zdisasm, run_zdisasm, stories_with_bad_table_addresses(), {});
    expect_sound_story_runs(Tool::zdisasm, run_zdisasm, stories_with_bad_table_addresses(), every_option);
}

TEST(MalformedStory, SingleByteChangesInTheTables)
{
    expect_sound_story_runs(Tool::zdisasm, run_zdisasm, stories_with_changed_bytes(), {});
    expect_sound_story_runs(Tool::zdisasm, run_zdisasm, stories_with_changed_bytes(), every_option);
}

TEST(FuzzRegressions, InputsFoundByTheCampaignsRunSoundly)
{
    expect_sound_regression_runs(Tool::zdisasm, run_zdisasm, "fuzz_zdisasm", {});
    expect_sound_regression_runs(Tool::zdisasm, run_zdisasm, "fuzz_zdisasm_dans", every_option);
}

}  // namespace
