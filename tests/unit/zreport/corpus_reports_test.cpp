// Every report option the tools are used with, on every real story of the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "grammar_layout.h"
#include "program_runner.h"
#include "real_files.h"
#include "story_file.h"
#include "zreport_main.h"

namespace {

// Lists the files whose extension is ".z" and one more character, so "x.z5" is taken and "x.zip"
// is not. With the error code, a folder that can't be opened gives an empty list instead of an
// exception, and the tests then skip.
std::vector<std::string> corpus_stories()
{
    std::vector<std::string> stories;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ZTOOLS_CORPUS_DIR, error)) {
        std::string extension = entry.path().extension().string();
        if (extension.size() == 3 && extension[1] == 'z')
            stories.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting makes runs and their failure messages repeatable.
    std::sort(stories.begin(), stories.end());
    return stories;
}

}  // namespace

TEST(CorpusReports, EveryOptionSetEndsWell)
{
    std::vector<std::string> stories = corpus_stories();
    if (stories.empty())
        GTEST_SKIP() << no_corpus_message();
    const std::vector<std::vector<std::string>> option_sets = {{"-f"}, {"-f", "-s"}, {"-d", "-c", "1"}, {"-f", "-w", "0"}};
    for (const std::string& story : stories) {
        // The options are copied on purpose: the story path is appended below, and a reference
        // would pile up paths in the copy's source, or not compile as it is const.
        for (std::vector<std::string> options : option_sets) {
            options.push_back(story);
            RunResult run = run_in_process(run_zreport, "zreport", options);
            // The path is the last option, so options[1] is a real option only when there are more
            // than two. {"-f", path} is labelled "-f", and {"-f", "-s", path} is labelled "-f -s".
            std::string what = story + " " + options[0] + (options.size() > 2 ? " " + options[1] : "");
            EXPECT_EQ(run.status, 0) << what << "\n" << run.err;
            EXPECT_EQ(run.err, "") << what;
            EXPECT_NE(run.out.find("\nStory file is " + story + "\n"), std::string::npos) << what;
            if (options[0] == "-f") {
                // All seven reports, in the fixed order (the grammar report of a story without
                // parse tables has its own heading).
                size_t previous = 0;
                for (const char* heading : {"Story file header", "Story file map", "Abbreviations", "Objects",
                                            "Object tree", "*", "Dictionary"}) {
                    std::string text = heading[0] == '*' ? "" : std::string("    **** ") + heading + " ****";
                    // npos is the largest size_t, so the minimum is the position of whichever
                    // heading was found and is npos only if both are missing.
                    size_t at = heading[0] != '*' ? run.out.find(text, previous)
                                                  : std::min(run.out.find("    **** Parse tables ****", previous),
                                                             run.out.find("    **** There are no parse tables ****",
                                                                          previous));
                    ASSERT_NE(at, std::string::npos) << what << " " << heading;
                    // The next search starts here, so a heading that is printed too early is not
                    // found and the order is checked along with the presence.
                    previous = at;
                }
            }
        }
    }
}

TEST(CorpusReports, ParserTypesArePlausible)
{
    std::vector<std::string> stories = corpus_stories();
    if (stories.empty())
        GTEST_SKIP() << no_corpus_message();
    for (const std::string& story : stories) {
        open_story(story.c_str());
        configure_story(1, 8);
        load_story();
        // The layout and the version are copied out while the story is open; the checks after
        // close_story use only these copies.
        GrammarLayout layout = measure_grammar();
        int version = story_header.version;
        close_story();
        // Version 6 may have no verbs at all, but if it has some they must be in its own format.
        // Other versions must have verbs in one of the two older formats.
        if (version == 6) {
            EXPECT_TRUE(layout.verb_count == 0 || layout.parser_type == ParserType::infocom_v6) << story;
        } else {
            EXPECT_GT(layout.verb_count, 0u) << story;
            EXPECT_TRUE(layout.parser_type == ParserType::infocom_fixed ||
                        layout.parser_type == ParserType::infocom_variable)
                << story;
            // Actions and prepositions follow the grammar in that order, inside the resident part.
            EXPECT_GT(layout.action_table_start, layout.grammar_data_start) << story;
            EXPECT_GT(layout.preposition_table_start, layout.action_table_start) << story;
            EXPECT_GT(layout.action_count, 1u) << story;
        }
    }
}
