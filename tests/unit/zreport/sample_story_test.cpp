// The sample game shipped in samples/: its committed story is what its source compiles to.
#include <gtest/gtest.h>

#include <string>

#include "inform_compiler.h"
#include "program_runner.h"
#include "zreport_main.h"

namespace {

// Both paths start from the source directory set at build time, so the tests find the samples
// whatever directory they run in.
const std::string sample_source = std::string(ZTOOLS_SOURCE_DIR) + "/samples/lantern.inf";
const std::string sample_story = std::string(ZTOOLS_SOURCE_DIR) + "/samples/lantern.z5";

TEST(SampleStory, CommittedStoryIsWhatTheSourceCompilesTo)
{
    SKIP_WITHOUT_INFORM6();
    ScratchDir dir;
    InformBuild game = compile_inform(sample_source, dir.path, {"-v5"});
    ASSERT_TRUE(game.ok) << game.messages;
    EXPECT_EQ(game.story_path, dir.file("lantern.z5"));
    EXPECT_FALSE(read_file(game.debug_path).empty()) << "no debugging information written";
    // Compared as one boolean, so a mismatch prints the advice below and not two binary files. One
    // differing byte is enough to fail.
    EXPECT_TRUE(read_file(game.story_path) == read_file(sample_story))
        << "samples/lantern.z5 is out of date: recompile it as samples/README.md says";
}

TEST(SampleStory, ReportsAsAnInformSixStory)
{
    RunResult r = run_in_process(run_zreport, "zreport", {"-a", "-i", sample_story});
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the major version is pinned: 6.12 and 6.21 would both pass.
    EXPECT_NE(r.out.find("\nInform Version:           6."), std::string::npos);
    EXPECT_NE(r.out.find("\nSerial number:            261222\n"), std::string::npos);
    // Abbreviations are numbered from 0, so entry 95 is the last of the 96 that a version 5 story
    // can have.
    EXPECT_NE(r.out.find("\n[95] \""), std::string::npos);
}

} // namespace
