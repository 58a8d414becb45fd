/*
 * Runs the tool in this process through its command line and checks exit status, standard output
 * and standard error. The zreport helper passes the arguments to run_zreport, and Stories supplies
 * a version 3 and a version 5 story in a scratch directory. The tests cover option errors, the
 * order of reports, several stories in one run, fatal failures, line wrapping and repeated runs.
 * The last test leaves the command line out: it opens a built story and calls
 * mark_dictionary_word_ends directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fatal.h"
#include "program_runner.h"
#include "story_builder.h"
#include "story_file.h"
#include "story_session.h"
#include "zreport_main.h"

namespace {

// Compared in full with standard error, so a change to the tool's usage text has to be made here
// too.
const std::string usage_text =
    "usage: zreport [options...] story-file [story-file...]\n\n"
    "zreport version 7/3 - display Infocom story file information. By Zorvath\n"
    "Works with V1 to V8 Infocom games.\n\n"
    "\t-i   show game information in header (default)\n"
    "\t-a   show abbreviations\n"
    "\t-m   show data file map\n"
    "\t-o   show objects\n"
    "\t-t   show object tree\n"
    "\t-g   show verb grammar\n"
    "\t-d   show dictionary\n"
    "\t-f   full report (all of the above)\n"
    "\t-c n number of columns for dictionary display\n"
    "\t-w n display width (0 = no wrap)\n"
    "\t-s Display Inform symbolic names in object and grammar displays\n"
    "\t-u <file> Display symbols from file in object and grammar displays (implies -s)\n"
    "\t-b   show story identity (IFID) and Blorb resources\n"
    "\t-k <file> Read names and source lines from a compiler debug file\n";

RunResult zreport(const std::vector<std::string>& args)
{
    return run_in_process(run_zreport, "zreport", args);
}

// Members are initialised in the order they are declared, so dir has to come first: both paths are
// made from it.
struct Stories {
    ScratchDir dir;
    std::string v3 = sample_story(3).write(dir.file("first.z3"));
    std::string v5 = sample_story(5).write(dir.file("second.z5"));
};

TEST(ZreportDriver, UsageErrors)
{
    Stories s;
    struct Case {
        std::vector<std::string> args;
        std::string scanner_message;
    };
    // The first three cases print the usage text with no message before it. A colon marks options
    // with arguments in a getopt option string, so "-:" checks that it is not taken for an option
    // itself.
    const Case cases[] = {
        {{}, ""},
        {{"-a", "-i"}, ""},
        {{"-h", s.v3}, ""},
        {{"-x", s.v3}, "zreport: illegal option -- x\n"},
        {{"-a", "-w"}, "zreport: option requires an argument -- w\n"},
        {{"-:", s.v3}, "zreport: illegal option -- :\n"},
    };
    for (const Case& c : cases) {
        RunResult r = zreport(c.args);
        EXPECT_EQ(r.status, failure_status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.scanner_message + usage_text);
    }
}

TEST(ZreportDriver, HeaderIsTheDefaultReport)
{
    Stories s;
    RunResult r = zreport({s.v3});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // rfind from position 0 can match only at the start, so this tests what the output begins
    // with.
    EXPECT_EQ(r.out.rfind("\nStory file is " + s.v3 + "\n\n    **** Story file header ****\n\n", 0), 0u)
        << r.out;
    EXPECT_EQ(r.out.find("**** Abbreviations"), std::string::npos);
    EXPECT_EQ(zreport({"-i", s.v3}).out, r.out);
}

TEST(ZreportDriver, ReportsRunInTheFixedOrder)
{
    Stories s;
    RunResult both = zreport({"-a", "-i", s.v3});
    size_t header = both.out.find("**** Story file header");
    size_t abbreviations = both.out.find("**** Abbreviations");
    ASSERT_NE(header, std::string::npos);
    ASSERT_NE(abbreviations, std::string::npos);
    EXPECT_LT(header, abbreviations);
    // -f: every report, in the fixed order whatever the options' order.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-f"}, std::vector<std::string>{"-d", "-g", "-t", "-o", "-a", "-m", "-i"}}) {
        std::vector<std::string> args = options;
        args.push_back(s.v3);
        RunResult full = zreport(args);
        EXPECT_EQ(full.status, 0) << full.err;
        // The line naming the story comes before the first heading, so even that heading lies past
        // 0 and meets the strict comparison below.
        size_t last = 0;
        // One heading for each of the seven reports. The sample story has no grammar, so the -g
        // report shows up as the line about missing parse tables.
        for (const char* heading : {"\n    **** Story file header ****\n", "\n    **** Story file map ****\n",
                                    "\n    **** Abbreviations ****\n", "\n    **** Objects ****\n",
                                    "\n    **** Object tree ****\n", "\n    **** There are no parse tables ****\n",
                                    "\n    **** Dictionary ****\n"}) {
            size_t at = full.out.find(heading);
            ASSERT_NE(at, std::string::npos) << heading << full.out;
            EXPECT_GT(at, last) << heading;
            last = at;
        }
    }
    // Naming any report switches the default header report off.
    EXPECT_EQ(zreport({"-a", s.v3}).out.find("**** Story file header"), std::string::npos);
}

TEST(ZreportDriver, EachStoryIsReportedAsItWouldBeAlone)
{
    Stories s;
    RunResult first = zreport({"-a", s.v3});
    RunResult second = zreport({"-a", s.v5});
    RunResult both = zreport({"-a", s.v3, s.v5});
    EXPECT_EQ(both.status, 0);
    // The stories differ in version, so version-dependent state left over from the first would
    // show up in the second's part.
    EXPECT_EQ(both.out, first.out + second.out);
}

TEST(ZreportDriver, ABadLaterStoryKeepsEarlierOutputAndStopsTheRun)
{
    Stories s;
    // The version byte is a valid 3, but 40 bytes are fewer than the 64 of a header, so this story
    // gives a read error and not a wrong version.
    write_file(s.dir.file("short"), std::string(40, '\3'));
    StoryBuilder v9(9, 0x400);
    StoryBuilder flagged = sample_story(3);
    flagged.set_byte(header::interpreter_flags, 1);
    StoryBuilder long_claim = sample_story(3);
    // Version 3 counts the file length in 2-byte units, so this claims 0x8000 bytes.
    long_claim.set_word(header::file_length, 0x4000);  // pages run past the file's end
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {s.dir.file("missing"), "\nFatal: game file not found\n"},
        {s.dir.file("short"), "\nFatal: game file read error\n"},
        {v9.write(s.dir.file("v9")), "\nFatal: wrong game or version\n"},
        {StoryBuilder(0, 0x400).write(s.dir.file("v0")), "\nFatal: wrong game or version\n"},
        {flagged.write(s.dir.file("flagged")), "\nFatal: wrong game or version\n"},
        {long_claim.write(s.dir.file("long")), "\nFatal: game file read error\n"},
    };
    const std::string alone = zreport({s.v3}).out;
    for (const Case& c : cases) {
        RunResult r = zreport({s.v3, c.path, s.v5});
        EXPECT_EQ(r.status, failure_status) << c.path;
        EXPECT_EQ(r.err, c.message) << c.path;
        // The bad story's name is printed before it is loaded, so that line is the last output.
        // Nothing of the third story follows, which shows that the run stopped.
        EXPECT_EQ(r.out, alone + "\nStory file is " + c.path + "\n") << c.path;
    }
}

TEST(ZreportDriver, LongPathIsPrintedAndWrapped)
{
    Stories s;
    std::string dir = s.dir.path;
    while (dir.size() < 180)
        dir += "/d" + std::string(20, 'x');
    std::filesystem::create_directories(dir);
    std::string path = dir + "/" + std::string(200 - dir.size() - 1, 'y');
    ASSERT_EQ(path.size(), 200u);
    sample_story(3).write(path);
    RunResult r = zreport({path});
    ASSERT_EQ(r.status, 0) << r.err;
    // The path does not fit after "Story file is", so the line breaks at that space. With no
    // spaces of its own, the path is then cut at the default width into pieces of 79, 79 and 42
    // characters.
    std::string expected = "\nStory file is\n";
    for (size_t i = 0; i < path.size(); i += 79)
        expected += path.substr(i, 79) + "\n";
    EXPECT_EQ(r.out.rfind(expected, 0), 0u) << r.out;
    RunResult unwrapped = zreport({"-w", "0", path});
    EXPECT_EQ(unwrapped.out.rfind("\nStory file is " + path + "\n", 0), 0u);
}

TEST(ZreportDriver, WidthOptionTakesEffectAndTheLastWins)
{
    Stories s;
    StoryBuilder b = sample_story(5);
    // Sets the nine low flag bits, which gives a list of names long enough to wrap.
    b.set_word(header::game_flags, 0x01FF);
    std::string path = b.write(s.dir.file("flags.z5"));
    RunResult narrow = zreport({"-w", "50", path});
    // The label column takes 26 characters and "Scripting, Use fixed" 20, which makes 46. Adding "
    // font," would make 52, over the width of 50, so the line breaks inside the flag's name.
    EXPECT_NE(narrow.out.find("Game flags:               Scripting, Use fixed\n"), std::string::npos)
        << narrow.out;
    // The second width is attached to its option letter, which is accepted as well, and its 0
    // turns wrapping off.
    RunResult last = zreport({"-w", "50", "-w0", path});
    EXPECT_NE(last.out.find("Supports colour, Supports sound, Supports menus\n"), std::string::npos);
    EXPECT_EQ(last.out.find("Use fixed font,\n"), std::string::npos);
}

TEST(ZreportDriver, AFatalFailureDropsTheUnfinishedLine)
{
    // A terminating keys table without its 0 runs to the end of the story.
    StoryBuilder b = sample_story(5);
    // The three bytes from 0x9FD to 0x9FF are all nonzero, so the scan for the closing 0 reaches
    // the end of the story and fails there.
    b.set_word(header::terminating_keys, 0x9FD);
    for (uint32_t a = 0x9FD; a < 0xA00; ++a)
        b.set_byte(a, 129);
    Stories s;
    std::string path = b.write(s.dir.file("keys.z5"));
    RunResult r = zreport({path});
    EXPECT_EQ(r.status, failure_status);
    EXPECT_EQ(r.err, "\nFatal: game file read error\n");
    // The address line was complete before the failure and is kept. The line of keys begun after
    // it must not appear, not even in part.
    const std::string last_line = "Terminating keys address: 09fd\n";
    ASSERT_GE(r.out.size(), last_line.size());
    EXPECT_EQ(r.out.substr(r.out.size() - last_line.size()), last_line) << r.out;
}

TEST(ZreportDriver, RunsAgainInTheSameProcess)
{
    Stories s;
    // A width of 20 changes the wrapping. If it outlived its run, the second report would match
    // this one and not the later run with the same arguments.
    RunResult first = zreport({"-w", "20", s.v3});
    RunResult second = zreport({s.v3});
    EXPECT_NE(first.out, second.out);
    EXPECT_EQ(second.out, zreport({s.v3}).out);
}

// mark_dictionary_word_ends sets the top bit, which ends a Z-machine string, in the last text word
// of entries whose text lies in resident memory. Entries past that limit keep their bytes.
TEST(DictionaryWordEnds, EntriesBelowTheResidentSizeEndTheirText)
{
    for (int version : {3, 5}) {
        StoryBuilder b(version, 0x1000);
        b.set_resident_size(0x300);
        const int length = version <= 3 ? 7 : 9;
        // Entries straddle the resident size: 0x2F0 + 4 + k * length.
        uint32_t end = b.place_dictionary(0x2F0, "", length,
                                          {{"a", {}}, {"b", {}}, {"c", {}}, {"d", {}}}, false);
        b.finish();
        OpenStory open(b);
        mark_dictionary_word_ends();
        // Offset of the last text word: version 3 has 4 bytes of text, version 5 has 6. The word's
        // high byte comes first and holds the end bit.
        const uint32_t text_end = version <= 3 ? 2 : 4;
        for (uint32_t entry = 0x2F4; entry < end; entry += length) {
            bool below = entry + 4 < 0x300;
            uint32_t at = entry + text_end;
            // The marks are made in the resident block, so bytes below its size are read there and
            // the others from the built image.
            uint8_t byte = at < story.resident_bytes ? story.resident_block[at] : b.bytes[at];
            EXPECT_EQ((byte & 0x80) != 0, below) << "v" << version << " entry " << std::hex << entry;
            // The other seven bits still hold text and have to stay as built.
            EXPECT_EQ(byte & 0x7F, b.bytes[at] & 0x7F);
        }
    }
}

} // namespace
