/*
 * Checks how the disassembler separates routines, data and strings in a story's high memory, and
 * how its driver treats options and arguments. The discovery tests build small stories byte by
 * byte, run the built program on them through a helper and compare its listing and warnings. The
 * string tests work in process on shared state instead: a session is opened on the story,
 * code_scan and the listing options are set, and the strings are indexed before the text area is
 * printed. Most driver tests also call the entry point in process, which lets them run it
 * repeatedly and with unusual arguments.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_stories.h"
#include "disassembly_state.h"
#include "listing_checks.h"
#include "program_runner.h"
#include "string_area.h"
#include "zdisasm_fixture.h"
#include "zdisasm_main.h"

namespace {

// Runs the built program, so that a walk that never ends is killed instead of hanging
// the tests.
RunResult disassemble(const StoryBuilder& story, const std::vector<std::string>& options = {}, int timeout = 30)
{
    ScratchDir dir;
    // The file extension comes from story.version, so a test that changes the version must change
    // this field as well as the header byte.
    const std::string path = story.write(dir.file("story.z" + std::to_string(story.version)));
    std::vector<std::string> args = options;
    args.push_back(path);
    return run_program(tool_path("zdisasm"), args, "", "", timeout);
}

// A routine as the listing shows it: a blank line, the heading, another blank line, then the
// instructions. The leading newline belongs to the routine, so expected listings can simply be
// joined together.
std::string routine(const char* heading, const std::string& instructions)
{
    return std::string("\n") + heading + "\n\n" + instructions;
}

// An instruction without a label: seven spaces where a label would stand, then the name padded to
// 16 columns. The padding stays even when there are no operands, so RTRUE is followed by trailing
// spaces.
std::string line(const std::string& name, const std::string& operands = "")
{
    std::string padded = name;
    padded.resize(16, ' ');
    return "       " + padded + operands + "\n";
}

// Main routine at 0x254 calling 0x260 and 0x270; zero bytes between them.
StoryBuilder data_between_routines_story()
{
    StoryBuilder story = code_story_base(0x300);
    story.set_resident_size(0x254);
    // The start address points at the first instruction, one byte past the routine's header at
    // 0x254, whose zero byte means no locals.
    story.set_word(header::start_pc, 0x255);
    // Each E0 3F is a call with one two-byte operand, a packed address that version 3 doubles:
    // 0x0130 gives 0x260 and 0x0138 gives 0x270. The 00 after it stores the result on the stack,
    // and B0 is RTRUE.
    story.set_bytes(0x254, {0x00, 0xE0, 0x3F, 0x01, 0x30, 0x00, 0xE0, 0x3F, 0x01, 0x38, 0x00, 0xB0});
    story.set_bytes(0x260, {0x00, 0xB0});
    story.set_bytes(0x270, {0x00, 0xB0});
    story.finish();
    return story;
}

// Routines are numbered by address, so the calls show R0002 and R0003. The routine at 0x260 is two
// bytes long, which leaves 0x262 up to 0x270, 14 bytes, as data.
TEST(RoutineDiscovery, DataBetweenRoutinesIsSkippedAndDumped)
{
    const std::string expected =
        "Resident data ends at 254, program starts at 254, file ends at 300\n"
        "\nStarting analysis pass at address 254\n"
        "\nEnd of analysis pass, low address = 254, high address = 270\n"
        "\n14 bytes of data in code from 262 to 270\n"
        "\n[Start of code]\n" +
        routine("Main routine R0001, 0 locals ()", line("CALL", "R0002 -> -(SP)") + line("CALL", "R0003 -> -(SP)") + line("RTRUE")) +
        routine("Routine R0002, 0 locals ()", line("RTRUE")) + routine("Routine R0003, 0 locals ()", line("RTRUE")) +
        "\n[End of code]\n"
        "\n[Start of text]\n\n"
        "\n[End of text]\n"
        "\n[End of file]\n";
    RunResult run = disassemble(data_between_routines_story());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expected);

    RunResult dumped = disassemble(data_between_routines_story(), {"-d", "-n"});
    // Dump lines start on a multiple of 16, so the line is headed 260 although the data begins at
    // 262. The six spaces stand for the two code bytes at three columns each; 14 byte columns and
    // 14 dots for the zero bytes follow.
    const std::string dump = "\n[Start of data at 262]\n\n  260: " + std::string(6, ' ') + [] {
        std::string bytes;
        for (int i = 0; i < 14; ++i) {
            bytes += "00 ";
        }
        return bytes;
    }() + "  " + std::string(14, '.') + "\n\n[End of data at 26f]\n\nRoutine 270, 0 locals ()\n";
    EXPECT_NE(dumped.out.find(dump), std::string::npos) << dumped.out;
}

TEST(RoutineDiscovery, CodeWithoutAHeaderAfterAReturnIsAnOrphanFragment)
{
    StoryBuilder story = code_story_base(0x300);
    story.set_resident_size(0x254);
    story.set_word(header::start_pc, 0x255);
    // The second call names 0x0132, which is 0x264, so the four bytes from 0x260 lie between two
    // known points: a routine of two bytes, then two that no call reaches.
    story.set_bytes(0x254, {0x00, 0xE0, 0x3F, 0x01, 0x30, 0x00, 0xE0, 0x3F, 0x01, 0x32, 0x00, 0xB0});
    // RTRUE ends the routine; NEW_LINE and RTRUE follow without a header.
    story.set_bytes(0x260, {0x00, 0xB0, 0xBB, 0xB0});
    story.set_bytes(0x264, {0x00, 0xB0});
    story.finish();
    RunResult run = disassemble(story);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string expected_code =
        routine("Routine R0002, 0 locals ()", line("RTRUE")) + "\norphan code fragment:\n\n" + line("NEW_LINE") +
        line("RTRUE") + routine("Routine R0003, 0 locals ()", line("RTRUE")) + "\n[End of code]\n";
    EXPECT_NE(run.out.find(expected_code), std::string::npos) << run.out;
    // The fragment decodes cleanly up to the next routine, so it counts as code and must not be
    // reported as data too.
    EXPECT_EQ(run.out.find("bytes of data"), std::string::npos);
}

// The main routine lies above the one it calls, so the low address has to move down from 0x280 to
// 0x260 and the sweep has to be repeated from there. The called routine then becomes R0001 and the
// main one R0002. The two gaps are 0x262 to 0x280, 30 bytes, and 0x254 to 0x260, 12 bytes.
TEST(RoutineDiscovery, ACallBelowLowWidensTheNextSweep)
{
    StoryBuilder story = code_story_base(0x300);
    story.set_resident_size(0x254);
    story.set_word(header::start_pc, 0x281);
    story.set_bytes(0x260, {0x00, 0xB0});
    story.set_bytes(0x280, {0x00, 0xE0, 0x3F, 0x01, 0x30, 0x00, 0xB0});
    story.finish();
    RunResult run = disassemble(story);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("\nEnd of analysis pass, low address = 260, high address = 280\n"
                           "\n30 bytes of data in code from 262 to 280\n"
                           "\n12 bytes of data before code from 254 to 260\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(routine("Routine R0001, 0 locals ()", line("RTRUE")) +
                           routine("Main routine R0002, 0 locals ()", line("CALL", "R0001 -> -(SP)") + line("RTRUE"))),
              std::string::npos)
        << run.out;
}

TEST(RoutineDiscovery, CodeRightAtTheEndOfTheDictionary)
{
    StoryBuilder story = listing_story_v3();
    // Move the main routine onto the end of the dictionary: no gap is left.
    story.set_word(header::start_pc, 0x255);
    story.set_bytes(0x254, {0x00, 0xE0, 0x3F, 0x01, 0x31, 0x00, 0xB0, 0x00});
    RunResult run = disassemble(story);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("low address = 254,"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("data before code"), std::string::npos);
}

TEST(RoutineDiscovery, AGapSmallerThanTheLengthScaleIsNotReported)
{
    // Version 5: the dictionary (three 9-byte entries) ends at 0x261; the code starts at
    // the next multiple of 4.
    StoryBuilder story(5, 0x400);
    story.set_serial("880101");
    story.set_word(header::dynamic_size, 0x200);
    // The end address adds up as one count byte, two separators, one length byte and a two-byte
    // entry count, 6 in all, then 27 bytes of entries: 0x240 + 6 + 27 = 0x261. The three bytes up
    // to 0x264 are fewer than the scale of 4, so they count as alignment and not as data.
    story.place_dictionary(0x240, ".,", 9, {{"bye", {0x80, 0, 0}}, {"hello", {0x80, 0, 0}}, {"yes", {0x80, 0, 0}}});
    story.set_bytes(0x261, {0x00, 0x00, 0x00});
    story.set_bytes(0x264, {0x00, 0xBB, 0xB0});
    story.set_word(header::start_pc, 0x265);
    story.set_resident_size(0x261);
    story.finish();
    RunResult run = disassemble(story);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\nStarting analysis pass at address 261\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("low address = 264,"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("data before code"), std::string::npos);
    // Version 5 lists no initial values.
    EXPECT_NE(run.out.find("\nMain routine R0001, 0 locals\n\n"), std::string::npos);
}

// A walk that ends inside data never closed its stretch: it is closed where the walk
// stopped, so the next sweep and the output pass jump forward over it and end.
TEST(RoutineDiscovery, DataStretchWhoseEndWasNeverSet)
{
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-d"}, {"-n"}}) {
        RunResult run = disassemble(data_to_the_end_story(), options);
        EXPECT_EQ(run.status, 0);
        // The main routine calls into the data.
        const bool labels = options.empty() || options[0] != "-n";
        // The warning comes from looking up the label of the called routine. With -n the call is
        // listed by address, no label is needed and nothing is warned about.
        EXPECT_EQ(run.err, labels ? "\nWarning: found call to nonexistent routine!\n" : "");
        EXPECT_NE(run.out.find("\n425 bytes of data in code from 25b to 404\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\n[End of file]\n"), std::string::npos);
    }
    RunResult dumped = disassemble(data_to_the_end_story(), {"-d", "-n"});
    // The data heading names the last byte, 403, while the code heading names the address after
    // it, 404.
    EXPECT_NE(dumped.out.find("\n[End of data at 403]\n\n[End of code at 404]\n"), std::string::npos) << dumped.out;
}

// Where the listing and its warnings go to one file, a warning stands just before the
// line it is about, however much of the listing is held for writing.
TEST(RoutineDiscovery, WarningStandsBeforeItsLineInOneFile)
{
    ScratchDir dir;
    const std::string path = data_to_the_end_story().write(dir.file("story.z5"));
    // The shell takes the two words after the script as $0 and $1, so the paths need no quoting of
    // their own. Sending both streams to one place is what makes their relative order visible.
    RunResult run = run_program("/bin/sh", {"-c", "\"$0\" \"$1\" 2>&1", tool_path("zdisasm"), path});
    EXPECT_EQ(run.status, 0);
    const std::string warning = "\nWarning: found call to nonexistent routine!\n";
    const size_t at = run.out.find(warning);
    ASSERT_NE(at, std::string::npos) << run.out;
    // Before it: whole lines of the listing, the routine's heading last but for blank lines.
    EXPECT_NE(run.out.rfind("Main routine", at), std::string::npos) << run.out;
    EXPECT_EQ(run.out[at - 1], '\n') << run.out;
    // After it: the line of the call.
    const std::string next_line = run.out.substr(at + warning.size(), run.out.find('\n', at + warning.size()) - at - warning.size());
    EXPECT_NE(next_line.find("CALL"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n[End of file]\n", at), std::string::npos) << run.out;
}

// A later sweep that fails below the stretch an earlier sweep found restarts the stretch
// at that failure, so the stretch never ends below its start.
TEST(RoutineDiscovery, DataStretchMetBelowItsStartByALaterSweep)
{
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-d"}, {"-n"}}) {
        RunResult run = disassemble(data_below_data_story(), options);
        EXPECT_EQ(run.status, 0);
        // The start must be the lower failure address: 0x2a0 - 0x260 is 64 bytes.
        EXPECT_NE(run.out.find("\n64 bytes of data in code from 260 to 2a0\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\n[End of file]\n"), std::string::npos);
    }
}

// Nonsense after a valid header ends with a listing or a fatal message, never a hang.
TEST(RoutineDiscovery, NonsenseAfterAValidHeader)
{
    for (int version : {3, 5, 6, 8}) {
        for (uint32_t seed : {static_cast<uint32_t>(version)}) {
            SCOPED_TRACE("version " + std::to_string(version) + " seed " + std::to_string(seed));
            StoryBuilder story = code_story_base(512 * 1024);
            // The version is written into the header here and into story.version below, since the
            // helper names the file from the latter.
            story.set_byte(header::version, static_cast<uint8_t>(version));
            story.set_resident_size(0x400);
            story.set_word(header::start_pc, 0x401);
            if (version == 6) {
                story.set_word(header::routines_offset, 0x80);
                story.set_word(header::strings_offset, 0x80);
            }
            uint32_t state = seed * 2654435761u;
            for (uint32_t address = 0x400; address < story.bytes.size(); ++address) {
                // Unsigned arithmetic wraps, so a seed gives the same bytes on each platform and a
                // failure can be repeated. The top eight bits are used because the low bits of
                // such a generator repeat after short periods.
                state = state * 1664525u + 1013904223u;
                story.bytes[address] = static_cast<uint8_t>(state >> 24);
            }
            story.version = version;
            story.finish();
            RunResult run = disassemble(story, {}, 120);
            ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status;
            if (run.status == 0) {
                EXPECT_NE(run.out.find("\n[End of file]\n"), std::string::npos);
            } else {
                EXPECT_NE(run.err.find("\nFatal: "), std::string::npos) << run.err;
            }
        }
    }
}

// The given end of code, 0x404, is a multiple of four but not of eight, so the first string is
// looked for at 0x408. "ab" fits in one two-byte word and ends at 0x40A, which rounds up to 0x40C
// for the second string; that one ends at 0x40E, so the text ends at 0x410. With labels off, lines
// start with the address.
TEST(StringArea, VersionSixStartsOnEightAndStepsByFour)
{
    StoryBuilder story = zdisasm_test::code_story(6);
    story.place_string(0x408, "ab");
    story.place_string(0x40C, "cd");
    zdisasm_test::ScanSession session(story, false);
    listing_options.labels = false;
    code_scan.high = 0x400;
    index_high_strings(0x404);
    EXPECT_EQ(string_number_at(0x408), 1);
    EXPECT_EQ(string_number_at(0x40C), 2);
    EXPECT_EQ(text_end, 0x410u);
    EXPECT_EQ(capture_output([] { print_text_area(0x404); }),
              "\n[Start of text at 408]\n\n  408: S001 \"ab\"\n  40c: S002 \"cd\"\n\n[End of text at 410]\n\n[End of file]\n");
}

// Version 3 strings start on even addresses, so 0x401 moves up to 0x402 and the one-word string
// there is followed directly by the next at 0x404.
TEST(StringArea, OddEndOfCodeInVersionThree)
{
    StoryBuilder story = zdisasm_test::code_story(3);
    story.place_string(0x402, "ab");
    story.place_string(0x404, "cd");
    zdisasm_test::ScanSession session(story, false);
    zdisasm_test::use_alternate_syntax(true);
    code_scan.high = 0x400;
    index_high_strings(0x401);
    EXPECT_EQ(string_number_at(0x402), 1);
    EXPECT_EQ(capture_output([] { print_text_area(0x401); }),
              "\n[Start of text]\n\ns001: \"ab\"\ns002: \"cd\"\n\n[End of text]\n\n[End of file]\n");
}

// 0x1001 is rounded up to 0x1002, already past the 0x1000 bytes of the story, so indexing must end
// at once with an empty list.
TEST(StringArea, StartAtOrPastTheEndOfTheStory)
{
    StoryBuilder story = zdisasm_test::code_story(3, 0x1000);
    zdisasm_test::ScanSession session(story, false);
    index_high_strings(0x1001);
    EXPECT_EQ(text_end, 0x1002u);
    EXPECT_TRUE(string_list.empty());
}

}  // namespace

namespace {

// The text is 92 characters, and with the indent, the padded name and the quotes its line comes to
// 117, well over the 79 columns that the default width allows. The closing check shows that
// wrapping kept the end of the text.
TEST(Driver, WidthZeroNeverWraps)
{
    const std::string text = "a long line of text that goes on well past the display width of the listing, "
                             "word after word";
    StoryBuilder story = code_story_base(0x400);
    story.set_resident_size(0x254);
    story.set_word(header::start_pc, 0x255);
    story.set_bytes(0x254, {0x00, 0xB2});
    const uint32_t after = story.place_string(0x256, text);
    story.set_byte(after, 0xB0);
    story.finish();
    const std::string whole = "       PRINT           \"" + text + "\"\n";

    RunResult unwrapped = disassemble(story, {"-w", "0"});
    EXPECT_EQ(unwrapped.status, 0);
    EXPECT_NE(unwrapped.out.find(whole), std::string::npos) << unwrapped.out;

    RunResult wrapped = disassemble(story);
    EXPECT_EQ(wrapped.out.find(whole), std::string::npos);
    std::istringstream lines(wrapped.out);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 79u) << line;
    }
    EXPECT_NE(wrapped.out.find("word after word\"\n"), std::string::npos);
}

TEST(Driver, ProgramNameOfTheUsageLine)
{
    RunResult run = run_in_process(run_zdisasm, "/some/where/zdis", {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("usage: /some/where/zdis [options...] story-file [story-file...]\n\n", 0), 0u);
    // A platform that gives no program name: the plain name stands in.
    char* no_words[] = {nullptr};
    // The argument count is zero and the list holds only its null end marker, so the program must
    // not read a name from it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_zdisasm(0, no_words), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("usage: zdisasm [options...]", 0), 0u);
}

// A second pass over the same file must start from fresh state: routine numbers, string numbers or
// data stretches left from the first would make the doubled output differ.
TEST(Driver, SameStoryTwiceInOneProcessListsTheSame)
{
    ScratchDir dir;
    const std::string path = listing_story_v3().write(dir.file("story.z3"));
    RunResult once = run_in_process(run_zdisasm, "zdisasm", {"-a", path});
    RunResult twice = run_in_process(run_zdisasm, "zdisasm", {"-a", path, path});
    EXPECT_EQ(twice.out, once.out + once.out);
    // Options do not carry over from one run to the next.
    RunResult plain = run_in_process(run_zdisasm, "zdisasm", {path});
    EXPECT_NE(plain.out, once.out);
    EXPECT_NE(plain.out.find("Main routine R0001"), std::string::npos);
}

}  // namespace
