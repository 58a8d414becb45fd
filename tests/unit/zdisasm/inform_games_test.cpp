// The project's Inform 6 games against what the compiler says about them: its debugging
// information lists every routine, and the sources name the grammar lines and strings.
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inform_compiler.h"
#include "listing_checks.h"
#include "program_runner.h"
#include "zdisasm_main.h"

namespace {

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

struct DebugRoutine {
    std::string name;
    uint32_t address;
};

// Routine header addresses from gameinfo.dbg; in versions 6 and 7 they count from the
// routines offset.
std::vector<DebugRoutine> debug_routines(const std::string& debug_path, uint32_t routine_base)
{
    const std::string text = read_file(debug_path);
    std::vector<DebugRoutine> routines;
    for (size_t at = text.find("<routine><identifier"); at != std::string::npos;
         at = text.find("<routine><identifier", at + 1)) {
        const size_t name_start = text.find('>', at + 18) + 1;
        const size_t name_end = text.find("</identifier>", name_start);
        const size_t address_start = text.find("<address>", name_end) + 9;
        const size_t address_end = text.find("</address>", address_start);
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
        actions.push_back(text.substr(start, text.find('<', start) - start));
    }
    return actions;
}

uint32_t routine_base(const std::string& story_path)
{
    const std::string bytes = read_file(story_path);
    const int version = static_cast<unsigned char>(bytes.at(0));
    if (version != 6 && version != 7) {
        return 0;
    }
    return (static_cast<unsigned char>(bytes.at(0x28)) * 256u + static_cast<unsigned char>(bytes.at(0x29))) * 8;
}

std::set<uint32_t> listed_routines(const std::string& listing_with_addresses)
{
    std::set<uint32_t> found;
    std::istringstream lines(listing_with_addresses);
    std::string line;
    while (std::getline(lines, line)) {
        for (const char* heading : {"Routine ", "Main routine "}) {
            const std::string start = heading;
            if (line.rfind(start, 0) == 0 && line.find(", ") != std::string::npos) {
                found.insert(static_cast<uint32_t>(std::stoul(line.substr(start.size()), nullptr, 16)));
            }
        }
    }
    return found;
}

// Parsing routines are named by their packed addresses, which move with the code.
std::string without_packed_addresses(std::string text)
{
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
    std::snprintf(header, sizeof header, "outine %x, ", address);
    const size_t at = listing_with_addresses.find(header);
    if (at == std::string::npos) {
        return "";
    }
    const size_t from = listing_with_addresses.find('\n', at) + 1;
    // A routine without notes: its header line is followed by the empty line.
    if (listing_with_addresses.compare(from, 1, "\n") == 0) {
        return "";
    }
    const size_t to = listing_with_addresses.find("\n\n", from);
    return without_packed_addresses(listing_with_addresses.substr(from, to - from));
}

struct CompiledGame {
    ScratchDir dir;
    InformBuild build;
    std::vector<DebugRoutine> routines;
};

void compile(const Game& game, CompiledGame& compiled)
{
    compiled.build = compile_inform(game.source, compiled.dir.path, {game.version_switch});
    ASSERT_TRUE(compiled.build.ok) << compiled.build.messages;
    compiled.routines = debug_routines(compiled.build.debug_path, routine_base(compiled.build.story_path));
    ASSERT_FALSE(compiled.routines.empty());
}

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
        RunResult run = run_in_process(run_zdisasm, "zdisasm", {"-n", compiled.build.story_path});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(listed_routines(run.out), expected);
        EXPECT_EQ(run.out.find("bytes of data in code"), std::string::npos);
        EXPECT_EQ(run.out.find("orphan code fragment"), std::string::npos);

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
            const std::string routine = action + "Sub";
            EXPECT_EQ(notes_of(run.out, address_of(compiled.routines, routine)).rfind("    Action routine for:\n", 0), 0u)
                << routine;
            ++checked;
        }
        EXPECT_GT(checked, 50);
        // The game's own verbs, in grammar version 2 words; a verb is named by its first
        // dictionary word.
        EXPECT_EQ(notes_of(run.out, address_of(compiled.routines, "PolishSub")),
                  "    Action routine for:\n"
                  "        \"buff noun\"\n"
                  "        \"buff noun with held\"\n"
                  "        \"buff held on / onto noun\" REVERSE");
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
    const Game string_games[] = {{"bare_v4.inf", "-v4"}, {"bare_v4.inf", "-v7"}, {"bare_v6.inf", "-v6"}};
    const std::vector<std::string> texts{"Goodbye from the cave.", "Until next time.", "A string printed by address.",
                                         "A notice printed by address.", "Another notice."};
    for (const Game& game : string_games) {
        SCOPED_TRACE(std::string(game.source) + " " + game.version_switch);
        CompiledGame compiled;
        compile(game, compiled);
        RunResult run = run_in_process(run_zdisasm, "zdisasm", {compiled.build.story_path});
        EXPECT_EQ(run.err, "");
        const std::string area = run.out.substr(run.out.find("[Start of text]"));
        int found = 0;
        for (const std::string& text : texts) {
            const size_t at = area.find(": \"" + text + "\"\n");
            if (at != std::string::npos && at >= 5 && area.compare(at - 5, 2, "\nS") == 0) {
                ++found;
            }
        }
        EXPECT_EQ(found, std::string(game.source) == "bare_v6.inf" ? 2 : 3);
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
        const uint32_t main_routine = address_of(compiled.routines, "Main__");
        RunResult run = run_in_process(run_zdisasm, "zdisasm", {"-n", compiled.build.story_path});
        char layout[64];
        std::snprintf(layout, sizeof layout, "program starts at %x, ", main_routine);
        EXPECT_NE(run.out.find(layout), std::string::npos);
        char heading[64];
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
    EXPECT_NE(plain.out.find("       TEST_ATTR       G00,#00 [TRUE] L0001\n"), std::string::npos) << plain.out;

    RunResult symbolic = run_in_process(run_zdisasm, "zdisasm", {"-s", story});
    EXPECT_EQ(symbolic.out.rfind("Inform Version: 6", 0), 0u);
    EXPECT_NE(symbolic.out.find("       TEST_ATTR       G00,lit [TRUE] L0001\n"), std::string::npos);

    const std::string symbols = compiled.dir.file("names.txt");
    write_file(symbols, "global 0 noun\nattribute 0 burning\n");
    RunResult named = run_in_process(run_zdisasm, "zdisasm", {"-u", symbols, story});
    EXPECT_NE(named.out.find("       TEST_ATTR       noun,lit [TRUE] L0001\n"), std::string::npos);

    RunResult without_grammar = run_in_process(run_zdisasm, "zdisasm", {"-g", "-u", symbols, story});
    EXPECT_EQ(without_grammar.out.find("Inform Version"), std::string::npos);
    EXPECT_NE(without_grammar.out.find("       TEST_ATTR       noun,burning [TRUE] L0001\n"), std::string::npos);
}

}  // namespace
