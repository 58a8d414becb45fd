// The project's Inform 6 games against what the compiler says about them: its debugging
// information lists every routine, and the sources name the grammar lines and strings.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fatal.h"
#include "inform_compiler.h"
#include "listing_checks.h"
#include "program_runner.h"
#include "zdisasm_main.h"

namespace {

// A source file and the compiler switch that selects the story version. One source may appear with
// several switches, so a game is identified by the pair, as the trace messages show it.
struct Game {
    const char* source;
    const char* version_switch;
};

// Versions 3 to 8, grammar versions 1 and 2, with and without the library.
const Game games[] = {
    {"bare_v3.inf", "-v3"},          {"bare_gv1_noparse.inf", "-v3"}, {"bare_v4.inf", "-v4"},
    {"bare_gv1.inf", "-v5"},         {"unicode_v5.inf", "-v5"},       {"library_v5.inf", "-v5"},
    {"bare_v6.inf", "-v6"},          {"library_v5.inf", "-v6"},       {"bare_v4.inf", "-v7"},
    {"library_v5.inf", "-v7"},       {"library_v8.inf", "-v8"},
};

// The address is the byte address of the routine's header in the story file, with the base already
// added, so it can be compared directly with the addresses of a listing made with -n.
struct DebugRoutine {
    std::string name;
    uint32_t address;
};

// Routine header addresses from gameinfo.dbg; in versions 6 and 7 they count from the
// routines offset.
std::vector<DebugRoutine> debug_routines(const std::string& debug_path, uint32_t routine_base)
{
    // The debug file is searched as plain text, not parsed as XML, so this relies on the tags
    // following each other without white space, as the search strings have them.
    const std::string text = read_file(debug_path);
    std::vector<DebugRoutine> routines;
    // The search string leaves out the closing ">" of the identifier tag, so a tag with attributes
    // is found as well.
    for (size_t at = text.find("<routine><identifier"); at != std::string::npos;
         at = text.find("<routine><identifier", at + 1)) {
        // Offset 18 lies within the word "identifier", past the ">" of the routine tag at offset
        // 8, so the next ">" is the one that closes the identifier tag, with or without
        // attributes. The name starts right after it.
        const size_t name_start = text.find('>', at + 18) + 1;
        const size_t name_end = text.find("</identifier>", name_start);
        // The first address after the name is taken as the routine's own; 9 is the length of
        // "<address>".
        const size_t address_start = text.find("<address>", name_end) + 9;
        const size_t address_end = text.find("</address>", address_start);
        // Addresses in the debug file are decimal, whereas the listing prints them in hexadecimal.
        routines.push_back({text.substr(name_start, name_end - name_start),
                            routine_base + static_cast<uint32_t>(std::stoul(text.substr(address_start, address_end - address_start)))});
    }
    return routines;
}

// The names of the actions in the debug file, without their "##".
std::vector<std::string> debug_actions(const std::string& debug_path)
{
    const std::string text = read_file(debug_path);
    const std::string mark = "<action><identifier>##";
    std::vector<std::string> actions;
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        const size_t start = at + mark.size();
        // The name runs from the end of the mark to the "<" of the closing tag: "##Take" gives
        // "Take".
        actions.push_back(text.substr(start, text.find('<', start) - start));
    }
    return actions;
}

// What must be added to the debug file's addresses to get byte addresses: 0 except in versions 6
// and 7.
uint32_t routine_base(const std::string& story_path)
{
    const std::string bytes = read_file(story_path);
    // Plain char may be signed; without the casts here and below, bytes from 0x80 up would turn
    // negative and spoil the result.
    const int version = static_cast<unsigned char>(bytes.at(0));
    if (version != 6 && version != 7) {
        return 0;
    }
    // The routines offset is a big-endian word at 0x28, stored divided by 8: the bytes 0x01 0x20
    // give 0x120 * 8 = 0x900.
    return (static_cast<unsigned char>(bytes.at(0x28)) * 256u + static_cast<unsigned char>(bytes.at(0x29))) * 8;
}

// Collects the addresses from the header lines of a listing made with -n. The result is a set, so
// it compares with the expected addresses regardless of order.
std::set<uint32_t> listed_routines(const std::string& listing_with_addresses)
{
    std::set<uint32_t> found;
    std::istringstream lines(listing_with_addresses);
    std::string line;
    while (std::getline(lines, line)) {
        for (const char* heading : {"Routine ", "Main routine "}) {
            const std::string start = heading;
            // The heading must stand at the very start of the line, which keeps out indented text
            // that merely contains the word.
            if (line.rfind(start, 0) == 0 && line.find(", ") != std::string::npos) {
                // stoul stops at the first character that is not a hexadecimal digit, so "254, 0
                // locals" gives 0x254. In a listing made without -n it would meet "R0001" and
                // throw.
                found.insert(static_cast<uint32_t>(std::stoul(line.substr(start.size()), nullptr, 16)));
            }
        }
    }
    return found;
}

// Parsing routines are named by their packed addresses, which move with the code.
std::string without_packed_addresses(std::string text)
{
    // Replaces the four characters after each dollar sign by dots: "$1a2f" becomes "$....". The
    // length stays the same, so the position remains valid for the next search, and the size check
    // keeps a "$" close to the end of the text untouched.
    for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1)) {
        if (at + 5 <= text.size()) {
            text.replace(at + 1, 4, "....");
        }
    }
    return text;
}

// The block of the listing from a routine's header line (addresses shown) to its first
// instruction.
std::string notes_of(const std::string& listing_with_addresses, uint32_t address)
{
    char header[32];
    // The first letter is left out so that both "Routine" and "Main routine" match, and the comma
    // ends the address, so 25 does not match 254. With names shown, " <" would follow the address
    // instead, so this needs a listing made without -k.
    std::snprintf(header, sizeof header, "outine %x, ", address);
    const size_t at = listing_with_addresses.find(header);
    // A routine that is not listed gives the same empty string as a routine without notes.
    if (at == std::string::npos) {
        return "";
    }
    const size_t from = listing_with_addresses.find('\n', at) + 1;
    // A routine without notes: its header line is followed by the empty line.
    if (listing_with_addresses.compare(from, 1, "\n") == 0) {
        return "";
    }
    // The notes end at the empty line before the first instruction. The line break of the last
    // note is not included, so the expected texts end without one.
    const size_t to = listing_with_addresses.find("\n\n", from);
    return without_packed_addresses(listing_with_addresses.substr(from, to - from));
}

// Everything one compilation leaves behind. The scratch directory is kept with the build because
// the story and debug paths are used for as long as the test examines the game.
struct CompiledGame {
    ScratchDir dir;
    InformBuild build;
    std::vector<DebugRoutine> routines;
};

// The result goes through a reference because the ASSERT macros return without a value and can
// therefore be used only in a void function.
void compile(const Game& game, CompiledGame& compiled)
{
    compiled.build = compile_inform(game.source, compiled.dir.path, {game.version_switch});
    ASSERT_TRUE(compiled.build.ok) << compiled.build.messages;
    compiled.routines = debug_routines(compiled.build.debug_path, routine_base(compiled.build.story_path));
    // Without this, a change in the debug file's layout that made the text search find nothing
    // would let the loops over the routines pass without checking a thing.
    ASSERT_FALSE(compiled.routines.empty());
}

// ADD_FAILURE records the failure but does not return, so it can stand in a function with a
// result. The 0 that follows is no routine's address and only lets the caller carry on.
uint32_t address_of(const std::vector<DebugRoutine>& routines, const std::string& name)
{
    for (const DebugRoutine& routine : routines) {
        if (routine.name == name) {
            return routine.address;
        }
    }
    ADD_FAILURE() << "no routine " << name;
    return 0;
}

TEST(InformGames, EveryRoutineOfTheDebugFileAndNothingElse)
{
    SKIP_WITHOUT_INFORM6();
    for (const Game& game : games) {
        SCOPED_TRACE(std::string(game.source) + " " + game.version_switch);
        CompiledGame compiled;
        compile(game, compiled);
        std::set<uint32_t> expected;
        for (const DebugRoutine& routine : compiled.routines) {
            expected.insert(routine.address);
        }
        // listed_routines reads hexadecimal addresses from the headers, and those appear only with
        // -n.
        RunResult run = run_in_process(run_zdisasm, "zdisasm", {"-n", compiled.build.story_path});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // Equality of the sets checks both directions: a routine that the scan missed and one that
        // it invented each make it fail.
        EXPECT_EQ(listed_routines(run.out), expected);
        // These two messages would mean that a stretch of the code area was not recognised as
        // routines, which the sets alone need not reveal.
        EXPECT_EQ(run.out.find("bytes of data in code"), std::string::npos);
        EXPECT_EQ(run.out.find("orphan code fragment"), std::string::npos);

        // A second run without -n, because only then does the listing contain labels to check.
        RunResult labelled = run_in_process(run_zdisasm, "zdisasm", {compiled.build.story_path});
        EXPECT_EQ(labelled.status, 0);
        EXPECT_EQ(labelled.err, "");
        EXPECT_TRUE(zdisasm_test::labels_without_lines(labelled.out, false).empty());
    }
}

// Every action routine ("...Sub") of the library games carries an action note.
TEST(InformGames, LibraryActionRoutinesCarryTheirNotes)
{
    SKIP_WITHOUT_INFORM6();
    for (const Game& game : games) {
        // rfind with position 0 is a test for a prefix: only games whose source name starts with
        // "library" go on.
        if (std::string(game.source).rfind("library", 0) != 0) {
            continue;
        }
        SCOPED_TRACE(std::string(game.source) + " " + game.version_switch);
        CompiledGame compiled;
        compile(game, compiled);
        RunResult run = run_in_process(run_zdisasm, "zdisasm", {"-n", compiled.build.story_path});
        // Every action in the debug file has its routine in the action table.
        int checked = 0;
        for (const std::string& action : debug_actions(compiled.build.debug_path)) {
            // The routine of an action is named after it with "Sub" added, so "Take" is looked up
            // as "TakeSub". Only the first line of the notes is compared, since the grammar lines
            // differ from action to action.
            const std::string routine = action + "Sub";
            EXPECT_EQ(notes_of(run.out, address_of(compiled.routines, routine)).rfind("    Action routine for:\n", 0), 0u)
                << routine;
            ++checked;
        }
        // A loop over an empty or nearly empty list of actions would pass unnoticed; the count
        // makes sure that the library's actions were really found.
        EXPECT_GT(checked, 50);
        // The game's own verbs, in grammar version 2 words; a verb is named by its first
        // dictionary word.
        EXPECT_EQ(notes_of(run.out, address_of(compiled.routines, "PolishSub")),
                  "    Action routine for:\n"
                  "        \"buff noun\"\n"
                  "        \"buff noun with held\"\n"
                  "        \"buff held on / onto noun\" REVERSE");
        // A parsing routine gets its own kind of note. The dots are what notes_of leaves of the
        // packed address.
        EXPECT_EQ(notes_of(run.out, address_of(compiled.routines, "IsGadget")),
                  "    Parsing routine for:\n"
                  "        \"zap noun = [parse $....]\"");
    }
}

struct NoteCase {
    const char* source;
    const char* version_switch;
    const char* routine;
    const char* notes;
};

TEST(InformGames, GrammarLinesUnderTheirRoutines)
{
    SKIP_WITHOUT_INFORM6();
    // The expected texts must have "$...." wherever the listing names a parsing routine by its
    // packed address. "[parse 0]" has no dollar sign, so it is compared as printed. The same
    // source can serve two versions, as bare_v4.inf does here for versions 4 and 7.
    const NoteCase cases[] = {
        {"bare_v3.inf", "-v3", "ThrowSub",
         "    Action routine for:\n"
         "        \"hurl noun\"\n"
         "        \"hurl noun at / to noun\"\n"
         "        \"hurl noun = [parse $....] into noun\" REVERSE"},
        {"bare_v3.inf", "-v3", "StackSub", "    Action routine for:\n        \"stack multi on noun\""},
        {"bare_v3.inf", "-v3", "AnyColour", "    Parsing routine for:\n        \"l [parse $....]\""},
        {"bare_v4.inf", "-v4", "DropSub",
         "    Action routine for:\n        \"drop noun\"\n        \"drop noun in / into noun\""},
        {"bare_gv1.inf", "-v5", "LookSub", "    Action routine for:\n        \"l\"\n        \"l at NOUN\""},
        {"bare_gv1.inf", "-v5", "IsRock", "    Parsing routine for:\n        \"hurl NOUN [parse 0] into NOUN\""},
        {"bare_v6.inf", "-v6", "FoldSub",
         "    Action routine for:\n        \"fold NOUN\"\n        \"fold NOUN [parse 0] twice\""},
        {"bare_v4.inf", "-v7", "TakeSub",
         "    Action routine for:\n        \"carry noun\"\n        \"carry noun = [parse $....]\""},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.version_switch + " " + c.routine);
        CompiledGame compiled;
        compile({c.source, c.version_switch}, compiled);
        RunResult run = run_in_process(run_zdisasm, "zdisasm", {"-n", compiled.build.story_path});
        EXPECT_EQ(notes_of(run.out, address_of(compiled.routines, c.routine)), c.notes);
        // Without grammar notes nothing is printed under the header.
        RunResult plain = run_in_process(run_zdisasm, "zdisasm", {"-n", "-g", compiled.build.story_path});
        EXPECT_EQ(notes_of(plain.out, address_of(compiled.routines, c.routine)), "");
    }
}

// Strings kept as values and printed with print_paddr are numbered strings of the text
// area, and the instructions name them by number.
TEST(InformGames, PrintedStringsAreNumberedInTheTextArea)
{
    SKIP_WITHOUT_INFORM6();
    // One source compiled for versions 4 and 7, and another for version 6, so that strings are
    // looked up under different ways of packing their addresses.
    const Game string_games[] = {{"bare_v4.inf", "-v4"}, {"bare_v4.inf", "-v7"}, {"bare_v6.inf", "-v6"}};
    // The strings of both sources together; any one game contains only some of them, which is why
    // they are counted and not each required.
    const std::vector<std::string> texts{"Goodbye from the cave.", "Until next time.", "A string printed by address.",
                                         "A notice printed by address.", "Another notice."};
    for (const Game& game : string_games) {
        SCOPED_TRACE(std::string(game.source) + " " + game.version_switch);
        CompiledGame compiled;
        compile(game, compiled);
        RunResult run = run_in_process(run_zdisasm, "zdisasm", {compiled.build.story_path});
        EXPECT_EQ(run.err, "");
        // Searching only from this marker on keeps a text printed directly by an instruction in
        // the code from being counted. If the marker were missing, substr would throw and the test
        // would fail.
        const std::string area = run.out.substr(run.out.find("[Start of text]"));
        int found = 0;
        for (const std::string& text : texts) {
            const size_t at = area.find(": \"" + text + "\"\n");
            // The match begins at the colon of a line such as S012: "text". Three digits and the S
            // come before it, so the line break is five characters back. The check for at least 5
            // prevents the unsigned subtraction from wrapping around.
            if (at != std::string::npos && at >= 5 && area.compare(at - 5, 2, "\nS") == 0) {
                ++found;
            }
        }
        EXPECT_EQ(found, std::string(game.source) == "bare_v6.inf" ? 2 : 3);
        // Matches the start of a string number, so at least one instruction must name its string
        // as S and digits and not by a bare address.
        EXPECT_NE(run.out.find("PRINT_PADDR     S0"), std::string::npos);
    }
}

// print_unicode and check_unicode are instructions: the routines that use them are
// routines, not data.
TEST(InformGames, UnicodeInstructions)
{
    SKIP_WITHOUT_INFORM6();
    CompiledGame compiled;
    compile({"unicode_v5.inf", "-v5"}, compiled);
    RunResult run = run_in_process(run_zdisasm, "zdisasm", {compiled.build.story_path});
    EXPECT_EQ(run.err, "");
    // The two characters differ in operand size: e9 fits into one byte and is shown with two
    // digits, 263a needs a word and is shown with four.
    EXPECT_NE(run.out.find("       PRINT_UNICODE   #e9\n"), std::string::npos);
    EXPECT_NE(run.out.find("       PRINT_UNICODE   #263a\n"), std::string::npos);
    EXPECT_NE(run.out.find("       CHECK_UNICODE   L00 -> L01\n"), std::string::npos);
    RunResult alternate = run_in_process(run_zdisasm, "zdisasm", {"-a", compiled.build.story_path});
    EXPECT_NE(alternate.out.find("       check_unicode   local0 -> local1\n"), std::string::npos);
}

// Version 7 keeps the address of the first instruction in the header, as every version
// but 6 does.
TEST(InformGames, MainRoutineOfVersions6And7)
{
    SKIP_WITHOUT_INFORM6();
    for (const char* version : {"-v6", "-v7"}) {
        SCOPED_TRACE(version);
        CompiledGame compiled;
        compile({"bare_v4.inf", version}, compiled);
        // The debug file gives the address of the routine's header, and both the layout line and
        // the heading must show that address.
        const uint32_t main_routine = address_of(compiled.routines, "Main__");
        RunResult run = run_in_process(run_zdisasm, "zdisasm", {"-n", compiled.build.story_path});
        char layout[64];
        std::snprintf(layout, sizeof layout, "program starts at %x, ", main_routine);
        EXPECT_NE(run.out.find(layout), std::string::npos);
        char heading[64];
        // The heading ends right after "locals": the parentheses with initial values, seen in
        // version 3 listings, do not appear in these versions.
        std::snprintf(heading, sizeof heading, "\nMain routine %x, 0 locals\n", main_routine);
        EXPECT_NE(run.out.find(heading), std::string::npos);
    }
}

}  // namespace

namespace {

// Symbolic mode: the Inform version line first, attributes by the story's own names,
// globals by the names of a symbol file; -g leaves the story's tables unread.
TEST(InformGames, SymbolicNames)
{
    SKIP_WITHOUT_INFORM6();
    CompiledGame compiled;
    compile({"bare_v4.inf", "-v4"}, compiled);
    const std::string& story = compiled.build.story_path;

    RunResult plain = run_in_process(run_zdisasm, "zdisasm", {story});
    // The baseline: global 0 and attribute 0 by number. The runs below change only how these two
    // operands are spelled.
    EXPECT_NE(plain.out.find("       TEST_ATTR       G00,#00 [TRUE] L0001\n"), std::string::npos) << plain.out;

    RunResult symbolic = run_in_process(run_zdisasm, "zdisasm", {"-s", story});
    // A prefix test: the version line must be the very first output, not merely appear somewhere.
    EXPECT_EQ(symbolic.out.rfind("Inform Version: 6", 0), 0u);
    EXPECT_NE(symbolic.out.find("       TEST_ATTR       G00,lit [TRUE] L0001\n"), std::string::npos);

    const std::string symbols = compiled.dir.file("names.txt");
    // Attribute 0 is deliberately given a name that differs from the story's own "lit", so that
    // the runs below show which of the two is used.
    write_file(symbols, "global 0 noun\nattribute 0 burning\n");
    RunResult named = run_in_process(run_zdisasm, "zdisasm", {"-u", symbols, story});
    // The global takes its name from the symbol file, but for the attribute the story's own name
    // wins over "burning".
    EXPECT_NE(named.out.find("       TEST_ATTR       noun,lit [TRUE] L0001\n"), std::string::npos);

    RunResult without_grammar = run_in_process(run_zdisasm, "zdisasm", {"-g", "-u", symbols, story});
    EXPECT_EQ(without_grammar.out.find("Inform Version"), std::string::npos);
    // With -g the story's names are not read, so the symbol file's name for the attribute comes
    // through.
    EXPECT_NE(without_grammar.out.find("       TEST_ATTR       noun,burning [TRUE] L0001\n"), std::string::npos);
}

}  // namespace

namespace {

// A variable as the listing spells it without names: L00, G1f, local3, g1f.
bool is_variable_form(const std::string& token)
{
    // Compiling a regular expression is slow and this is called for many tokens, so it is static
    // and built once.
    static const std::regex form("^(L[0-9a-f]{2}|G[0-9a-f]{2}|local[0-9]+|g[0-9a-f]{2})$");
    return std::regex_match(token, form);
}

// Splits a line at spaces, commas and brackets and keeps each separator as a token of its own, so
// nothing is lost: "n,#01" gives "n", "," and "#01". Two lines with equal token lists are
// therefore identical, and a difference in spacing or punctuation shows up in the comparison.
std::vector<std::string> tokens_of(const std::string& line)
{
    std::vector<std::string> tokens;
    std::string token;
    for (char c : line) {
        if (c == ' ' || c == ',' || c == '(' || c == ')' || c == '[' || c == ']') {
            if (!token.empty()) {
                tokens.push_back(token);
            }
            token.clear();
            tokens.push_back(std::string(1, c));
        } else {
            token += c;
        }
    }
    if (!token.empty()) {
        tokens.push_back(token);
    }
    return tokens;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// Whether the line with names is the line without them plus names: routine names in
// angle brackets, a header's list of local names, and variables by name.
bool only_names_added(const std::string& plain, std::string named)
{
    static const std::regex routine_name(" <[^<>]+>");
    // Routine names go first, so that "R0002 <Bump> (#05)" becomes "R0002 (#05)" again and has the
    // same number of tokens as the plain line.
    named = std::regex_replace(named, routine_name, "");
    const bool header = plain.rfind("Routine ", 0) == 0 || plain.rfind("Main routine ", 0) == 0;
    // A header may also have gained a list of local names at its end: "Routine R0002, 2 locals
    // (0000, 0000)" is followed by " (n, L01)". If nothing is left over once the routine name is
    // gone, the header falls through to the token comparison and passes as equal.
    if (header && named.size() > plain.size() && named.compare(0, plain.size(), plain) == 0) {
        return named.compare(plain.size(), 2, " (") == 0 && named.back() == ')';
    }
    static const std::regex constant("^(#[0-9a-f]{2,4}|[0-9]+)$");
    const std::vector<std::string> a = tokens_of(plain);
    const std::vector<std::string> b = tokens_of(named);
    // A name replaces exactly one token, so a different count means that something was added or
    // lost.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // A variable, or a property's or attribute's number, that now has its name.
        if (a[i] != b[i] && !is_variable_form(a[i]) && !std::regex_match(a[i], constant)) {
            return false;
        }
    }
    return true;
}

TEST(InformGames, DebugFileNamesEveryRoutineByAddress)
{
    SKIP_WITHOUT_INFORM6();
    for (const Game& game : games) {
        SCOPED_TRACE(std::string(game.source) + " " + game.version_switch);
        CompiledGame compiled;
        compile(game, compiled);
        RunResult run = run_in_process(run_zdisasm, "zdisasm", {"-n", "-k", compiled.build.debug_path, compiled.build.story_path});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        for (const DebugRoutine& routine : compiled.routines) {
            char header[32];
            // The same trick with the missing first letter as in notes_of, but ending in " <",
            // because here the routine's name follows the address.
            std::snprintf(header, sizeof header, "outine %x <", routine.address);
            EXPECT_NE(run.out.find(header + routine.name + ">, "), std::string::npos) << routine.name;
        }
    }
}

TEST(InformGames, WithTheDebugFileOnlyNamesAndSourceLinesAreAdded)
{
    SKIP_WITHOUT_INFORM6();
    // Each set has "-w 0", which turns wrapping off. Otherwise longer names would move the line
    // breaks, and the lines of the two listings could no longer be paired one to one.
    const std::vector<std::vector<std::string>> option_sets = {
        {"-w", "0"}, {"-a", "-w", "0"}, {"-d", "-w", "0"}, {"-n", "-w", "0"}, {"-a", "-d", "-n", "-w", "0"}, {"-s", "-w", "0"},
    };
    // The form of a source line in either syntax: ";" in the normal one and "!" in the alternate
    // one, then a file name without spaces or colons, and the line number.
    static const std::regex source_line("^[;!] [^ :]+:[0-9]+$");
    for (const Game& game : games) {
        CompiledGame compiled;
        compile(game, compiled);
        for (const std::vector<std::string>& options : option_sets) {
            SCOPED_TRACE(std::string(game.source) + " " + game.version_switch + " " + options[0]);
            std::vector<std::string> plain_args = options;
            plain_args.push_back(compiled.build.story_path);
            std::vector<std::string> named_args = options;
            named_args.insert(named_args.end(), {"-k", compiled.build.debug_path, compiled.build.story_path});
            RunResult plain = run_in_process(run_zdisasm, "zdisasm", plain_args);
            RunResult named = run_in_process(run_zdisasm, "zdisasm", named_args);
            ASSERT_EQ(named.status, 0) << named.err;
            EXPECT_EQ(named.err, plain.err);
            std::vector<std::string> plain_lines = lines_of(plain.out);
            std::vector<std::string> named_lines;
            int source_lines = 0;
            // Takes the source lines out of the named listing; what remains must match the plain
            // listing line by line.
            for (const std::string& line : lines_of(named.out)) {
                if (std::regex_match(line, source_line)) {
                    ++source_lines;
                } else {
                    named_lines.push_back(line);
                }
            }
            EXPECT_GT(source_lines, 0);
            // An ASSERT, because the loop below uses one index for both lists and would read past
            // the end of the shorter one.
            ASSERT_EQ(named_lines.size(), plain_lines.size());
            int differing = 0;
            for (size_t i = 0; i < plain_lines.size(); ++i) {
                if (plain_lines[i] != named_lines[i]) {
                    ++differing;
                    EXPECT_TRUE(only_names_added(plain_lines[i], named_lines[i]))
                        << plain_lines[i] << "\n" << named_lines[i];
                }
            }
            // If the debug file had no effect on the instructions and headers, the comparison
            // above would pass trivially; at least one line must really have changed.
            EXPECT_GT(differing, 0);
        }
        // Any width wraps the longer lines without failing.
        RunResult narrow = run_in_process(run_zdisasm, "zdisasm", {"-w", "40", "-k", compiled.build.debug_path, compiled.build.story_path});
        EXPECT_EQ(narrow.status, 0) << narrow.err;
    }
}

TEST(InformGames, DebugFilesOfOtherGamesOrDamagedOnesAreRefused)
{
    SKIP_WITHOUT_INFORM6();
    CompiledGame library;
    compile({"library_v5.inf", "-v5"}, library);
    CompiledGame bare;
    compile({"bare_v3.inf", "-v3"}, bare);
    RunResult refused = run_in_process(run_zdisasm, "zdisasm", {"-k", bare.build.debug_path, library.build.story_path});
    EXPECT_EQ(refused.status, failure_status);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "\nFatal: debug file does not belong to this story\n");

    // The library game's own file, damaged in the ways the compiler never writes.
    const std::string text = read_file(library.build.debug_path);
    // The whole element is 16 characters long, which is the count that the first case below
    // replaces. The value 16 put there is the first one past the highest allowed index.
    const size_t first_index = text.find("<index>1</index>");
    ASSERT_NE(first_index, std::string::npos);
    // Main__, the compiler's own first routine, has no sequence points to move with it.
    const size_t first_routine = text.find("<routine><identifier>Main__</identifier>");
    ASSERT_NE(first_routine, std::string::npos);
    const size_t address_start = text.find("<address>", first_routine) + 9;
    const size_t address_length = text.find("</address>", address_start) - address_start;
    // The base is 0 because this address is written back into the debug file and must be in that
    // file's own units.
    const uint32_t main = address_of(debug_routines(library.build.debug_path, 0), "Main");
    // Returns a copy of the debug file in which Main__ has another address. replace works on a
    // temporary and yields a reference to it, but the lambda returns a string by value, so the
    // text is copied before the temporary ends.
    auto first_at = [&](uint32_t address) {
        return std::string(text).replace(address_start, address_length, std::to_string(address));
    };
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // A version 5 story holds at most 256 KB, or 262144 bytes, so 400000 lies past the end
    // whatever the library's size. Two bytes after Main's header is still within Main, which makes
    // the two routines overlap.
    std::vector<Case> cases = {
        {"a local index of 16", std::string(text).replace(first_index, 16, "<index>16</index>"),
         ": a local variable's index outside 1 to 15\n"},
        {"an address past the story", first_at(400000),
         "\nFatal: debug file damaged: routine Main__ lies past the end of the story\n"},
        {"a routine inside another", first_at(main + 2),
         "\nFatal: debug file damaged: routine Main__ begins inside routine Main\n"},
    };
    // The cuts range from a single remaining character to the loss of just the last two, so even a
    // file that is complete except for its very end must be refused.
    for (size_t cut : {size_t{1}, text.size() / 3, text.size() / 2, text.size() - 2}) {
        cases.push_back({"cut short", text.substr(0, cut), "\nFatal: debug file damaged at byte "});
    }
    for (const Case& c : cases) {
        // Each case overwrites the same file, separate from the compiler's own debug file, which
        // stays intact.
        const std::string path = library.dir.file("damaged.dbg");
        write_file(path, c.text);
        RunResult run = run_in_process(run_zdisasm, "zdisasm", {"-k", path, library.build.story_path});
        EXPECT_EQ(run.status, failure_status) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        // The messages are looked for anywhere in the output, because the first one begins in the
        // middle of a line and the byte position after "at byte " depends on the compiled game.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    }
}

}  // namespace
