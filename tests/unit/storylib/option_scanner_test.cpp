/*
 * A table of command lines is run through the option scanner, one fresh scan per row. Each row's
 * words become an argv, the scanner is called until it returns -1, and the letters, the final
 * index and the error text are compared with the row. The scanner keeps its position in globals,
 * so a reset has to come before each scan.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "option_scanner.h"
#include "story_session.h"

namespace {

// A colon marks the letter before it as taking an argument: c, w and u here. So -aw60 gives a,
// then w=60.
constexpr const char* letters = "hafiotgmdsc:w:u:";

struct Scan {
    std::vector<std::string> results;  // letter, letter=argument, or "?"
    int arg_index_at_end = 0;
    std::string err;
};

Scan scan(std::vector<std::string> words)
{
    reset_option_scanner();
    // These pointers lead into the strings of words, so words must not be changed or resized while
    // the scan runs.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    Scan s;
    FatalResult r = capture_run([&] {
        // The bound turns a scanner that never returns -1 into a failed comparison instead of a
        // hang.
        for (int guard = 0; guard < 100; ++guard) {
            int c = scan_option(static_cast<int>(words.size()), argv.data(), letters);
            if (c == -1)
                break;
            std::string item(1, static_cast<char>(c));
            // A null argument leaves the bare letter, so an argument left over from an earlier
            // option would show up as a mismatch.
            if (option_argument != nullptr) {
                item += '=';
                item += option_argument;
            }
            s.results.push_back(item);
        }
    });
    s.arg_index_at_end = arg_index;
    s.err = r.err;
    return s;
}

struct Case {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> results;
    // Index of the first word not consumed: -w 60 x gives 3, the place of x.
    int arg_index;
    std::string err;
};

TEST(OptionScanner, Table)
{
    const Case cases[] = {
        {"no words", {"zreport"}, {}, 1, ""},
        {"a file ends the options", {"zreport", "story.z3", "-a"}, {}, 1, ""},
        {"a dash alone is a file", {"zreport", "-a", "-", "-o"}, {"a"}, 2, ""},
        {"grouped letters", {"zreport", "-ao", "-f", "x"}, {"a", "o", "f"}, 3, ""},
        {"glued argument", {"zreport", "-w60", "x"}, {"w=60"}, 2, ""},
        {"separate argument", {"zreport", "-w", "60", "x"}, {"w=60"}, 3, ""},
        {"argument after letters", {"zreport", "-aw60", "x"}, {"a", "w=60"}, 2, ""},
        {"rest of the word is the argument", {"zreport", "-cw", "4"}, {"c=w"}, 2, ""},
        {"an argument may begin with a dash", {"zreport", "-w", "-a", "x"}, {"w=-a"}, 3, ""},
        {"double dash ends and is skipped", {"zreport", "-a", "--", "-o"}, {"a"}, 3, ""},
        {"illegal letter", {"zreport", "-xa", "f"}, {"?", "a"}, 2, "zreport: illegal option -- x\n"},
        {"illegal last letter", {"zreport", "-ax", "-o"}, {"a", "?", "o"}, 3, "zreport: illegal option -- x\n"},
        {"colon is illegal", {"zreport", "-:"}, {"?"}, 2, "zreport: illegal option -- :\n"},
        {"missing argument", {"zreport", "-a", "-w"}, {"a", "?"}, 3,
         "zreport: option requires an argument -- w\n"},
        {"program name as invoked", {"./bin/zr", "-q"}, {"?"}, 2, "./bin/zr: illegal option -- q\n"},
    };
    for (const Case& c : cases) {
        Scan s = scan(c.words);
        EXPECT_EQ(s.results, c.results) << c.name;
        EXPECT_EQ(s.arg_index_at_end, c.arg_index) << c.name;
        EXPECT_EQ(s.err, c.err) << c.name;
    }
}

} // namespace
