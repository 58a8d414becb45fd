/*
 * Runs zdisasm in process over the story files of a corpus directory, once per option set, and
 * checks the exit status, the error output, the closing line and, where labels are shown, that
 * none is named without having a line. The corpus test is skipped when the directory yields no
 * stories. The label check is labels_without_lines, which a second test tries on two hand-written
 * listings, so it is exercised even without a corpus.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "listing_checks.h"
#include "program_runner.h"
#include "real_files.h"
#include "zdisasm_main.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> corpus_stories()
{
    std::vector<std::string> stories;
    const fs::path corpus = ZTOOLS_CORPUS_DIR;
    if (corpus.empty() || !fs::is_directory(corpus)) {
        return stories;
    }
    for (const auto& entry : fs::directory_iterator(corpus)) {
        const std::string extension = entry.path().extension().string();
        // The size of 3 admits ".z" plus exactly one character: "game.z5" is taken, "game.zip" is
        // not. The match is case-sensitive.
        if (extension.size() == 3 && extension[0] == '.' && extension[1] == 'z') {
            stories.push_back(entry.path().string());
        }
    }
    // directory_iterator gives no fixed order; sorting keeps the order of runs and failures the
    // same on each machine.
    std::sort(stories.begin(), stories.end());
    return stories;
}

const std::vector<std::vector<std::string>> option_sets = {
    {}, {"-n"}, {"-a"}, {"-d"}, {"-a", "-d", "-n"}, {"-s"}, {"-g"}, {"-w", "0"},
};

// Infocom's own stories: every one lists completely with every option, finds every label
// it names, and calls no routine and prints no string that the listing does not have.
TEST(Corpus, EveryStoryListsCleanlyWithEveryOption)
{
    const std::vector<std::string> stories = corpus_stories();
    if (stories.empty()) {
        GTEST_SKIP() << no_corpus_message();
    }
    for (const std::string& story : stories) {
        for (const auto& options : option_sets) {
            std::vector<std::string> args = options;
            args.push_back(story);
            std::string described = story;
            for (const std::string& option : options) {
                described += " " + option;
            }
            SCOPED_TRACE(described);
            RunResult run = run_in_process(run_zdisasm, "zdisasm", args);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err.find("Fatal"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("nonexistent"), std::string::npos) << run.err;
            const std::string ending = "[End of file]\n";
            // This has to be an ASSERT: with output shorter than the ending, the subtraction below
            // would wrap around and substr would throw.
            ASSERT_GE(run.out.size(), ending.size());
            EXPECT_EQ(run.out.substr(run.out.size() - ending.size()), ending);
            // With -n the listing shows addresses in place of labels, so there is nothing for the
            // label check to match.
            const bool labels = std::find(options.begin(), options.end(), "-n") == options.end();
            if (labels) {
                const bool alternate = std::find(options.begin(), options.end(), "-a") != options.end();
                const auto missing = zdisasm_test::labels_without_lines(run.out, alternate);
                // The streamed part is evaluated only on failure, when the list has at least one
                // element, so front() is never called on an empty one.
                EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first: " << missing.front();
            }
        }
    }
}

}  // namespace

namespace {

TEST(ListingChecks, FindsLabelsWithoutLines)
{
    // Only L0002 lacks a line. L0003 stands inside quoted text and L00 is a variable, so neither
    // counts, and the L0001 of the second routine is answered by that routine's own line.
    const std::string listing =
        "[Start of code]\n\nRoutine R0001, 0 locals ()\n\n"
        "       JE              L00,#05 [FALSE] L0001\n"
        "       JUMP            L0002\n"
        "L0001: PRINT           \"L0003 is text\"\n"
        "\nRoutine R0002, 0 locals ()\n\n"
        "       JZ              L00 [TRUE] L0001\n"
        "L0001: RTRUE           \n"
        "\n[End of code]\n";
    EXPECT_EQ(zdisasm_test::labels_without_lines(listing, false),
              std::vector<std::string>{"Routine R0001, 0 locals () 0002"});
    // In the alternate syntax a branch target may carry a "?~" prefix: ?~l0001 must still be read
    // as label 0001, which has no line here, while l0002 has one.
    const std::string alternate =
        "[Start of code]\n\nRoutine r0001, 0 locals ()\n\n"
        "       je              local0 #05 ?~l0001\n"
        "       jz              local0 l0002\n"
        "l0002: rtrue           \n"
        "\n[End of code]\n";
    EXPECT_EQ(zdisasm_test::labels_without_lines(alternate, true),
              std::vector<std::string>{"Routine r0001, 0 locals () 0001"});
}

}  // namespace
