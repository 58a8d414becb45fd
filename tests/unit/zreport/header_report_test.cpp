/*
 * Checks the header report line by line by writing crafted stories to a scratch file and running
 * the whole zreport on them in this process. Most tests start from plain_story, change the header
 * fields or tables in question, pass the builder to report, and pick single values out of the
 * output with line_after. Two tests compare long stretches of the report exactly. The rest cover
 * lines that appear only under some condition, and tables that lie past the resident part or past
 * the end of the story.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fatal.h"
#include "program_runner.h"
#include "story_builder.h"
#include "zreport_main.h"

namespace {

// zreport's output for one crafted story with extra options in front.
RunResult report(const StoryBuilder& story, std::vector<std::string> options = {})
{
    // The scratch directory lives until the function returns, so the story file is there for the
    // whole run. The path goes last, after the options.
    ScratchDir dir;
    std::string path = story.write(dir.file("story"));
    options.push_back(path);
    return run_in_process(run_zreport, "zreport", options);
}

// The text after "label" up to the end of its line.
std::string line_after(const std::string& out, const std::string& label)
{
    // Finds the first occurrence anywhere in the output, so the label must be given with its
    // padding spaces; the result is then the value alone.
    size_t at = out.find(label);
    if (at == std::string::npos)
        return "<no " + label + ">";
    at += label.size();
    return out.substr(at, out.find('\n', at) - at);
}

// A story with an empty dictionary at 0x200 and a resident part of 0x400 bytes, which leaves 0x300
// to 0x3FF free for the tables that tests add. It is returned without a call to finish, so the
// length word is still zero, and NoLengthNoFileSizeOrChecksum depends on that.
StoryBuilder plain_story(int version)
{
    StoryBuilder b(version, 0x800);
    b.set_resident_size(0x400);
    b.set_serial("871112");
    b.place_dictionary(0x200, "", 7, {});
    return b;
}

TEST(HeaderReport, FlagLists)
{
    struct Case {
        int version;
        uint8_t flags1;
        uint16_t flags2;
        const char* interpreter;
        const char* game;
    };
    // The same bits have different names by version: game flag 0x0010 is sound in version 1 and
    // undo in version 5. Up to version 3, interpreter bit 0x02 chooses between score and time, so
    // one of the two is printed even for 0x00 and the list is never "None". Bits without a name
    // are printed by their value, so none is dropped.
    const Case cases[] = {
        {3, 0x00, 0x0000, "Display score/moves", "None"},
        {3, 0x02, 0x0001, "Display time", "Scripting"},
        {3, 0x10, 0x0100, "Display score/moves, No status line", "Unknown (0x0100)"},
        {1, 0xFE, 0xFFFF,
         "Display time, Unknown (0x04), Tandy, No status line, Windows available, "
         "Proportional fonts used, Unknown (0x80)",
         "Scripting, Use fixed font, Unknown (0x0004), Unknown (0x0008), Supports sound, "
         "Unknown (0x0020), Unknown (0x0040), Unknown (0x0080), Unknown (0x0100), Unknown (0x0200), "
         "Unknown (0x0400), Unknown (0x0800), Unknown (0x1000), Unknown (0x2000), Unknown (0x4000), "
         "Unknown (0x8000)"},
        {5, 0x00, 0x0000, "None", "None"},
        {5, 0x00, 0x0018, "None", "Supports graphics, Supports undo"},
        {4, 0x02, 0x0000, "Pictures", "None"},
        {8, 0xFE, 0xFFFF,
         "Pictures, Bold font, Emphasis, Fixed space font, Unknown (0x20), Unknown (0x40), Timed input",
         "Scripting, Use fixed font, Screen refresh required, Supports graphics, Supports undo, "
         "Supports mouse, Supports colour, Supports sound, Supports menus, Unknown (0x0200), "
         "Printer error, Unknown (0x0800), Unknown (0x1000), Unknown (0x2000), Unknown (0x4000), "
         "Unknown (0x8000)"},
    };
    for (const Case& c : cases) {
        StoryBuilder b = plain_story(c.version);
        b.set_byte(header::interpreter_flags, c.flags1);
        b.set_word(header::game_flags, c.flags2);
        // Wrapping is off because line_after reads one line, and the longest lists would otherwise
        // run over several.
        RunResult r = report(b, {"-w", "0"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(line_after(r.out, "Interpreter flags:        "), c.interpreter) << "v" << c.version;
        EXPECT_EQ(line_after(r.out, "Game flags:               "), c.game) << "v" << c.version;
    }
}

TEST(HeaderReport, ListsWrapUnderTheirFirstItem)
{
    StoryBuilder b = plain_story(5);
    // Sets the low nine bits, all of which have names in version 5, so the list is long enough to
    // wrap twice at the default width.
    b.set_word(header::game_flags, 0x01FF);
    RunResult r = report(b);
    EXPECT_NE(r.out.find("Game flags:               Scripting, Use fixed font, Screen refresh required,\n"
                         "                          Supports graphics, Supports undo, Supports mouse,\n"
                         "                          Supports colour, Supports sound, Supports menus\n"),
              std::string::npos)
        << r.out;
}

TEST(HeaderReport, AVersionThreeStoryInFull)
{
    StoryBuilder b(3, 0x800);
    b.set_byte(header::interpreter_flags, 0x20);
    b.set_word(header::release, 88);
    b.set_resident_size(0x4b5);
    // This address and the dynamic size below lie past the end of the 0x800-byte story. The report
    // prints these fields without following them, so the run still succeeds.
    b.set_word(header::start_pc, 0x50d5);
    b.set_word(header::dictionary, 0x0599);
    b.set_word(header::object_table, 0x3e6);
    b.set_word(header::globals, 0x2b0);
    b.set_word(header::dynamic_size, 0x2c12);
    b.set_word(header::game_flags, 0x0002);
    b.set_serial("840726");
    b.set_word(header::abbreviations, 0x1f0);
    // Fills in the length, printed as 00800. The checksum leaves out the 64 header bytes, and
    // nothing was set after them, so it is 0000.
    b.finish();
    RunResult r = report(b);
    ASSERT_EQ(r.status, 0) << r.err;
    // Cuts off what comes before the first heading, which names the story's path and so changes
    // with the scratch directory.
    std::string body = r.out.substr(r.out.find("\n\n    ****"));
    EXPECT_EQ(body,
              "\n"
              "\n    **** Story file header ****\n\n"
              "Z-code version:           3\n"
              "Interpreter flags:        Display score/moves, Windows available\n"
              "Release number:           88\n"
              "Size of resident memory:  04b5\n"
              "Start PC:                 50d5\n"
              "Dictionary address:       0599\n"
              "Object table address:     03e6\n"
              "Global variables address: 02b0\n"
              "Size of dynamic memory:   2c12\n"
              "Game flags:               Use fixed font\n"
              "Serial number:            840726\n"
              "Abbreviations address:    01f0\n"
              "File size:                00800\n"
              "Checksum:                 0000\n");
}

TEST(HeaderReport, EveryOptionalLineOfAVersionFiveStory)
{
    StoryBuilder b(5, 0x1000);
    b.set_resident_size(0x800);
    b.set_serial("951231");
    b.set_text(header::user_area + 4, "6.21");
    b.set_word(header::abbreviations, 0x40);
    // The offsets are printed scaled, by 4 in this version: 0x10 gives 00040, and 0x20 below gives
    // 00080. Version 6 scales by 8.
    b.set_word(header::routines_offset, 0x10);
    b.set_word(header::strings_offset, 0x20);
    b.set_word(header::terminating_keys, 0x300);
    // The zero ends the table. The 100 before it is not one of the named keys and must appear as
    // "Unknown key (0x64)" rather than be left out.
    b.set_bytes(0x300, {129, 130, 131, 132, 133, 144, 145, 154, 252, 253, 254, 255, 100, 0});
    b.place_alphabet(0x320, "zyxwvutsrqponmlkjihgfedcba", "ZYXWVUTSRQPONMLKJIHGFEDCBA",
                     "  9876543210.,!?_#'\"/\\-:()");
    // The header extension goes to 0x380 and the table it names to 0x3A0. The table's address is
    // the third extension word, hence the length of 0003 expected below.
    b.place_unicode_table(0x380, 0x3A0, {0xE4});
    b.finish();
    // A width of 200 keeps the long key list on one line with wrapping still on, so all three
    // alphabet rows are indented.
    RunResult r = report(b, {"-w", "200"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string tail = r.out.substr(r.out.find("Serial number:"));
    EXPECT_EQ(tail,
              "Serial number:            951231\n"
              "Abbreviations address:    0040\n"
              "File size:                01000\n"
              "Checksum:                 " + [&] {
                  // The checksum covers every table placed above, so the expected value is read
                  // back from the finished story instead of being written out.
                  char text[8];
                  std::snprintf(text, sizeof text, "%04x", b.word_at(header::checksum));
                  return std::string(text);
              }() + "\n"
              "Routines offset:          00040\n"
              "Strings offset:           00080\n"
              "Terminating keys address: 0300\n"
              "    Keys used: Up arrow, Down arrow, Left arrow, Right arrow, F1, F12, KP0, KP9, Menu click, "
              "Single mouse click, Double mouse click, Any function key, Unknown key (0x64)\n"
              "Alphabet address:         0320\n"
              "    \"zyxwvutsrqponmlkjihgfedcba\"\n"
              "    \"ZYXWVUTSRQPONMLKJIHGFEDCBA\"\n"
              "    \"  9876543210.,!?_#'\"/\\-:()\"\n"
              "Header extension address: 0380\n"
              "Inform Version:           6.21\n"
              "Header extension length:  0003\n"
              "Unicode table address:    03a0\n");
}

TEST(HeaderReport, KeysOfTheSpecimenTableAndAnEmptyTable)
{
    StoryBuilder b = plain_story(5);
    b.set_word(header::terminating_keys, 0x300);
    b.set_bytes(0x300, {129, 133, 255, 0});
    RunResult r = report(b);
    EXPECT_NE(r.out.find("Terminating keys address: 0300\n    Keys used: Up arrow, F1, Any function key\n"),
              std::string::npos);
    // A terminator in the first byte makes the table empty. The label is still printed, with
    // nothing after its space. Calling report again writes the changed story to a new file.
    b.set_byte(0x300, 0);
    r = report(b);
    EXPECT_NE(r.out.find("    Keys used: \n"), std::string::npos);
}

TEST(HeaderReport, AlphabetRowsWithoutWrappingAreNotIndented)
{
    StoryBuilder b = plain_story(5);
    b.place_alphabet(0x320, "zyxwvutsrqponmlkjihgfedcba", "ZYXWVUTSRQPONMLKJIHGFEDCBA",
                     "  9876543210.,!?_#'\"/\\-:()");
    // With wrapping off only the first row gets the four spaces; the second starts at the left
    // margin.
    RunResult r = report(b, {"-w", "0"});
    EXPECT_NE(r.out.find("    \"zyxwvutsrqponmlkjihgfedcba\"\n\"ZYXWVUTSRQPONMLKJIHGFEDCBA\"\n"),
              std::string::npos);
}

TEST(HeaderReport, InformVersionLineOnlyForInformSixSerials)
{
    struct Case {
        const char* serial;
        char major;
        bool shown;
    };
    // The line needs a serial that is a plausible date and does not begin with 8, and a major
    // version of at least 6. The rejected cases break one rule each: a year in the eighties, major
    // 5, month 22, day 41, and a letter among the digits.
    const Case cases[] = {{"951231", '6', true}, {"020419", '6', true}, {"751231", '9', true}, {"851231", '6', false},
                          {"881231", '6', false}, {"951231", '5', false}, {"952231", '6', false},
                          {"951241", '6', false}, {"9512X1", '6', false}};
    for (const Case& c : cases) {
        StoryBuilder b = plain_story(5);
        b.set_serial(c.serial);
        b.set_text(header::user_area + 4, std::string(1, c.major) + ".31");
        RunResult r = report(b);
        EXPECT_EQ(r.out.find("Inform Version:") != std::string::npos, c.shown) << c.serial << c.major;
        if (c.shown) {
            EXPECT_EQ(line_after(r.out, "Inform Version:           "), std::string(1, c.major) + ".31");
        }
    }
}

TEST(HeaderReport, VersionSixMainRoutineAddress)
{
    StoryBuilder b = plain_story(6);
    b.set_word(header::start_pc, 0x1234);
    b.set_word(header::routines_offset, 0x100);
    RunResult r = report(b);
    EXPECT_EQ(r.out.find("Start PC:"), std::string::npos);
    // 0x1234 * 4 is 0x48D0, and the offset adds 0x100 * 8 = 0x800, which makes 0x50D0.
    EXPECT_EQ(line_after(r.out, "Main routine address:     "), "050d0");
    EXPECT_EQ(line_after(r.out, "Routines offset:          "), "00800");
    StoryBuilder v7 = plain_story(7);
    v7.set_word(header::start_pc, 0x1234);
    // Version 7 also has a routines offset, but its start address is a plain one and is printed
    // unscaled.
    EXPECT_EQ(line_after(report(v7).out, "Start PC:                 "), "1234");
}

TEST(HeaderReport, NoLengthNoFileSizeOrChecksum)
{
    StoryBuilder b = plain_story(3);
    // The checksum is set to a nonzero value to show that the zero length alone suppresses both
    // lines.
    b.set_word(header::checksum, 0x1234);
    RunResult r = report(b);
    EXPECT_EQ(r.out.find("File size:"), std::string::npos);
    EXPECT_EQ(r.out.find("Checksum:"), std::string::npos);
}

TEST(HeaderReport, ShortHeaderExtensionHasNoUnicodeLine)
{
    StoryBuilder b = plain_story(5);
    // Two words give length 2, so there is no third word to hold the Unicode table address. The
    // 0x3A0 in the second word must not be taken for it.
    b.place_header_extension(0x380, {0, 0x3A0});
    RunResult r = report(b);
    EXPECT_EQ(line_after(r.out, "Header extension length:  "), "0002");
    EXPECT_EQ(r.out.find("Unicode table address:"), std::string::npos);
}

TEST(HeaderReport, TablesBeyondTheResidentPartAreReadThroughTheCache)
{
    StoryBuilder b(5, 0x1000);
    // The resident part ends at 0x200, well below the alphabet at 0xC00 and the extension at
    // 0xD00, so neither can be read from resident memory.
    b.set_resident_size(0x200);
    b.set_serial("871112");
    b.place_alphabet(0xC00, "zyxwvutsrqponmlkjihgfedcba", "ZYXWVUTSRQPONMLKJIHGFEDCBA",
                     "  9876543210.,!?_#'\"/\\-:()");
    // 0xABCD is past the end of this 0x1000-byte story; the report only prints the address, so the
    // run must still succeed.
    b.place_header_extension(0xD00, {0, 0, 0xABCD});
    b.finish();
    RunResult r = report(b);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("    \"zyxwvutsrqponmlkjihgfedcba\"\n"), std::string::npos);
    EXPECT_EQ(line_after(r.out, "Unicode table address:    "), "abcd");
}

TEST(HeaderReport, TablesBeyondTheStoryEndWithTheReadError)
{
    StoryBuilder b = plain_story(5);
    b.place_header_extension(0x300, {0});
    // Replaces the valid address with one far beyond the 0x800 bytes of the story, so reading the
    // extension's length fails.
    b.set_word(header::header_extension, 0xFFF0);
    b.finish();
    RunResult r = report(b);
    EXPECT_EQ(r.status, failure_status);
    EXPECT_EQ(r.err, "\nFatal: game file read error\n");
    // The address is printed before the table is read, so this line is in the output although the
    // run fails.
    EXPECT_NE(r.out.find("Header extension address: fff0\n"), std::string::npos);
}

} // namespace
