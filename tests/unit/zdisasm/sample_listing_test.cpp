// The listing of the checked-in sample game (samples/lantern.z5, from samples/lantern.inf),
// with and without Inform's syntax, in symbolic mode: a line made of the listing's own
// pieces, a decoded object name and a name from the story's attribute table, in that
// order. Runs without the Inform compiler.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_runner.h"
#include "zdisasm_main.h"

namespace {

const std::string sample_story = std::string(ZTOOLS_SOURCE_DIR) + "/samples/lantern.z5";

// The listed routine whose lines start with first_line: its lines up to the blank line
// that ends it.
std::vector<std::string> routine_from(const std::string& listing, const std::string& first_line)
{
    std::vector<std::string> lines;
    size_t at = listing.find("\n" + first_line + "\n");
    if (at == std::string::npos) {
        return lines;
    }
    ++at;
    while (at < listing.size()) {
        const size_t end = listing.find('\n', at);
        const std::string line = listing.substr(at, end - at);
        if (line.empty()) {
            break;
        }
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

std::string padded(const std::string& name)
{
    std::string column = name;
    column.resize(16, ' ');
    return column;
}

struct SampleCase {
    std::vector<std::string> options;
    // The description of the room Stairhead:
    //   if (lantern has on && lantern in player) "By the lantern's light ...";
    //   "It is very dark here.";
    // Both tests branch to the second string when they fail: the routine's only label.
    // The lantern's short name is "brass lantern"; the attribute on is named by the
    // story's attribute table. The first string, too long for print_ret, is printed from
    // the text area with a new line and a return of true.
    std::string test_line;
    std::string jin_start;
    std::string print_paddr;
    std::string new_line;
    std::string rtrue;
    std::string last_line;
    char string_letter;
};

TEST(SampleListing, SymbolicLinesKeepTheirPiecesInOrder)
{
    const std::vector<SampleCase> cases = {
        {{"-s"},
         "       " + padded("TEST_ATTR") + "\"brass lantern\",on [FALSE] L0001",
         "       " + padded("JIN") + "\"brass lantern\",",
         "       " + padded("PRINT_PADDR") + "S",
         "       " + padded("NEW_LINE"),
         "       " + padded("RTRUE"),
         "L0001: " + padded("PRINT_RET") + "\"It is very dark here.\"",
         'S'},
        {{"-a", "-s"},
         "       " + padded("test_attr") + "\"brass lantern\" on ~l0001",
         "       " + padded("jin") + "\"brass lantern\" ",
         "       " + padded("print_paddr") + "s",
         "       " + padded("new_line"),
         "       " + padded("rtrue"),
         "l0001: " + padded("print_ret") + "\"It is very dark here.\"",
         's'},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.options.size() == 1 ? "-s" : "-a -s");
        std::vector<std::string> arguments = c.options;
        arguments.push_back(sample_story);
        const RunResult run = run_in_process(run_zdisasm, "zdisasm", arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = routine_from(run.out, c.test_line);
        ASSERT_EQ(lines.size(), 6u) << "no routine starting with " << c.test_line;
        EXPECT_EQ(lines[0], c.test_line);
        EXPECT_EQ(lines[1].rfind(c.jin_start, 0), 0u) << lines[1];
        EXPECT_EQ(lines[1].substr(lines[1].size() - 5), c.options.size() == 1 ? "L0001" : "l0001") << lines[1];
        ASSERT_EQ(lines[2].rfind(c.print_paddr, 0), 0u) << lines[2];
        EXPECT_EQ(lines[3], c.new_line);
        EXPECT_EQ(lines[4], c.rtrue);
        EXPECT_EQ(lines[5], c.last_line);
        // The string printed is the first one of the routine.
        const std::string number = lines[2].substr(c.print_paddr.size());
        const std::string text_line =
            std::string(1, c.string_letter) + number + ": \"By the lantern's light you see a door to the north.\"\n";
        EXPECT_NE(run.out.find("\n" + text_line), std::string::npos) << text_line;
    }
}

}  // namespace
