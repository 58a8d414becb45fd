// The project's own Inform 6 games, compiled with -k at test time: the reports are checked
// against what the compiler says in gameinfo.dbg (numbers of objects, attributes, properties,
// actions and classes, and the story file sections) and against the games' sources.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "fatal.h"
#include "inform_compiler.h"
#include "program_runner.h"
#include "zreport_main.h"

namespace {

// Compiles small Inform games with the installed compiler, runs zreport on them and compares the
// sections of its output with the compiler's own debug file and with the expectations listed in
// games(). compiled() builds a game on first request and keeps the build, the parsed debug file
// and one full report, which the parameterized tests then share through the fixture. These tests
// cut the report into sections with report_part and map_areas. The tests of -k start zreport
// again, since the kept report is made without a debug file. A change to a game's source may need
// a matching change in games().
struct GameObject {
    const char* identifier;
    const char* short_name;
    const char* parent;  // identifier, or nullptr for none
};

// The source name is also the key of the cache in compiled() and, cut at its dot, the name of the
// test instance, so it has to be unique in the list.
struct Game {
    const char* source;
    const char* version_switch;
    // Selects the expected layout: 1 calls for a parsing routine table and a preposition table in
    // the map, 2 for neither.
    int grammar_version;
    std::vector<GameObject> objects;
    std::vector<const char*> words;  // dictionary words, cut to the story's text length
};

// The order matters to the test of foreign debug files, which picks entries 0 and 2 by index as
// two games that do not belong together. The list is built on the first call, so it is ready when
// the test suite is instantiated during program start.
const std::vector<Game>& games()
{
    static const std::vector<Game> list = {
        {"library_v5.inf", "-v5", 2,
         {{"Hall", "Great Hall", nullptr},
          {"Table", "oak table", "Hall"},
          {"Lantern", "tin lantern", "Table"},
          {"Widget", "spinning widget", "Hall"},
          {"Cellar", "Damp Cellar", nullptr},
          {"Crate", "wooden crate", "Cellar"}},
         {"oak", "table", "tin", "lantern", "lamp", "spinning", "widget", "wooden", "crate", "buff", "burnish",
          "zap", "tally", "reckon", "with", "on", "onto", "at"}},
        {"library_v8.inf", "-v8", 2,
         {{"Hall", "Great Hall", nullptr},
          {"Table", "oak table", "Hall"},
          {"Lantern", "tin lantern", "Table"},
          {"Widget", "spinning widget", "Hall"},
          {"Cellar", "Damp Cellar", nullptr},
          {"Crate", "wooden crate", "Cellar"}},
         {"oak", "table", "lantern", "spinning", "widget", "crate", "buff", "burnish", "zap", "reckon"}},
        {"bare_v3.inf", "-v3", 2,
         {{"Field", "muddy field", nullptr},
          {"Rock", "grey rock", "Field"},
          {"Pebble", "round pebble", "Field"},
          {"Coin", "gold coin", "Field"},
          {"Sky", "open sky", nullptr}},
         {"grey", "rock", "round", "pebble", "gold", "coin", "throw", "hurl", "toss", "at", "to", "into", "stack",
          "on", "look", "l"}},
        {"bare_gv1.inf", "-v5", 1,
         {{"Field", "muddy field", nullptr}, {"Rock", "grey rock", "Field"}, {"Coin", "gold coin", "Field"}},
         {"grey", "rock", "gold", "coin", "throw", "hurl", "at", "into", "paint", "with", "look", "l"}},
        {"bare_gv1_noparse.inf", "-v3", 1,
         {{"Field", "muddy field", nullptr}, {"Coin", "gold coin", "Field"}},
         {"gold", "coin", "take", "get", "up", "put", "in", "into", "on"}},
    };
    return list;
}

// The report gives the last byte of an area instead, so comparisons subtract 1 from end.
struct Section {
    uint32_t start;
    uint32_t end;  // exclusive, as the compiler writes it
};

// What gameinfo.dbg says, by kind: identifier -> number.
struct DebugInfo {
    // Action identifiers keep their leading ##, which the tests strip before they compare names.
    std::map<std::string, uint32_t> objects, attributes, properties, actions, classes;
    std::map<std::string, Section> sections;
};

// Reads the XML with regular expressions over the whole text. This relies on the child elements
// standing directly next to each other in the expected order; an element written differently is
// passed over without an error.
DebugInfo read_debug_info(const std::string& path)
{
    std::string text = read_file(path);
    DebugInfo info;
    auto collect = [&](const char* tag, std::map<std::string, uint32_t>& into) {
        // The class number is optional and its group does not capture, so the value is group 2 for
        // classes and for the other kinds alike. An identifier element with attributes does not
        // match, and such entries stay out of the maps.
        std::regex pattern(std::string("<") + tag + "><identifier>([^<]*)</identifier>(?:<class-number>[0-9]*</class-number>)?<value>\\s*([0-9]+)</value>");
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
            into[(*it)[1]] = static_cast<uint32_t>(std::stoul((*it)[2]));
    };
    collect("object", info.objects);
    collect("attribute", info.attributes);
    collect("property", info.properties);
    collect("action", info.actions);
    collect("class", info.classes);
    // The addresses may be padded with blanks after the opening tag, which the pattern skips.
    std::regex section("<story-file-section><type>([^<]*)</type><address>\\s*([0-9]+)</address><end-address>\\s*([0-9]+)</end-address>");
    for (std::sregex_iterator it(text.begin(), text.end(), section), end; it != end; ++it)
        info.sections[(*it)[1]] = {static_cast<uint32_t>(std::stoul((*it)[2])),
                                   static_cast<uint32_t>(std::stoul((*it)[3]))};
    return info;
}

// If the build failed, debug and full_report stay empty, so users have to look at build.ok first.
struct CompiledGame {
    InformBuild build;
    DebugInfo debug;
    std::string full_report;  // zreport -s -f -w 0
};

// Each game is compiled once for the whole test program.
const CompiledGame& compiled(const Game& game)
{
    // Lives until the program ends, because later tests run zreport again on the story and debug
    // files in it.
    static ScratchDir dir;
    // The entries are allocated separately, so a reference handed out stays valid while further
    // games are added.
    static std::map<std::string, std::unique_ptr<CompiledGame>> cache;
    auto found = cache.find(game.source);
    if (found != cache.end())
        return *found->second;
    auto entry = std::make_unique<CompiledGame>();
    // A directory for each game keeps the debug files apart, which all have the same name.
    std::string out = dir.file(std::string(game.source) + ".d");
    std::filesystem::create_directories(out);
    entry->build = compile_inform(game.source, out, {game.version_switch});
    if (entry->build.ok) {
        entry->debug = read_debug_info(entry->build.debug_path);
        RunResult run = run_in_process(run_zreport, "zreport", {"-s", "-f", "-w", "0", entry->build.story_path});
        // A failure here is recorded in whichever test asks for the game first; later tests get
        // the kept result.
        EXPECT_EQ(run.status, 0) << run.err;
        entry->full_report = run.out;
    }
    // A failed build is kept as well, so the compiler is not started again for it and each test
    // sees the same messages.
    return *(cache[game.source] = std::move(entry));
}

// The section of the full report between a heading and the next heading.
std::string report_part(const std::string& report, const std::string& heading)
{
    // The result starts with the heading line itself. A missing section gives an empty string,
    // which some tests use to check that a section is absent.
    size_t start = report.find("    **** " + heading + " ****");
    if (start == std::string::npos)
        return "";
    // The opening marker is 9 characters long, so the search starts behind it and cannot find this
    // section's own heading again. The last section runs to the end of the report.
    size_t end = report.find("    **** ", start + 9);
    return report.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Both ends belong to the area, so the size is end - base + 1: the header from 0 to 63 has size
// 64.
struct MapLine {
    uint32_t base, end, size;
};

// Areas are keyed by their name in the map. If a name occurs twice, the later line replaces the
// earlier one.
std::map<std::string, MapLine> map_areas(const std::string& report)
{
    std::map<std::string, MapLine> areas;
    std::istringstream lines(report_part(report, "Story file map"));
    std::string line;
    // Three hexadecimal numbers, exactly two spaces and a name. Lines of another shape, such as
    // column titles, do not match and are skipped.
    std::regex area("^\\s*([0-9a-f]+)\\s+([0-9a-f]+)\\s+([0-9a-f]+)  (.+)$");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, area))
            areas[m[4]] = {static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)),
                           static_cast<uint32_t>(std::stoul(m[2], nullptr, 16)),
                           static_cast<uint32_t>(std::stoul(m[3], nullptr, 16))};
    }
    return areas;
}

// Hands each test the kept results of one game. A skip or a failed assertion in SetUp keeps the
// test body from running, so the bodies can use game without checking it.
class InformGames : public testing::TestWithParam<Game> {
protected:
    void SetUp() override
    {
        // This has to come before compiled(), which would otherwise try to start a compiler that
        // is not there.
        if (!inform6_available())
            GTEST_SKIP() << "inform6 is not installed at /usr/bin/inform6 (Debian packages inform6-compiler, "
                            "inform6-library)";
        game = &compiled(GetParam());
        ASSERT_TRUE(game->build.ok) << game->build.messages;
        ASSERT_FALSE(game->full_report.empty());
    }
    const CompiledGame* game = nullptr;
};

}  // namespace

TEST_P(InformGames, MapAreasAreTheCompilersSections)
{
    std::map<std::string, MapLine> areas = map_areas(game->full_report);
    const std::map<std::string, Section>& sections = game->debug.sections;
    // Takes the last byte as end. A failed ASSERT leaves just the lambda, so the remaining areas
    // are still checked.
    auto expect_area = [&](const char* name, uint32_t base, uint32_t end) {
        ASSERT_TRUE(areas.count(name)) << name;
        EXPECT_EQ(areas[name].base, base) << name;
        EXPECT_EQ(areas[name].end, end) << name;
        EXPECT_EQ(areas[name].size, end - base + 1) << name;
    };
    expect_area("Story file header", 0, 63);
    // The report treats the property defaults and the object tree as one area, so it runs from the
    // start of the first section to the end of the second.
    expect_area("Object table", sections.at("property defaults").start, sections.at("object tree").end - 1);
    expect_area("Property data", sections.at("common properties").start, sections.at("common properties").end - 1);
    expect_area("Class Prototype Object Numbers", sections.at("class numbers").start,
                sections.at("class numbers").end - 1);
    // One word per class and the ending 0.
    EXPECT_EQ(areas["Class Prototype Object Numbers"].size, 2 * (game->debug.classes.size() + 1));
    // Property names (count word and a word per common property), then the 48 attribute names,
    // all inside the compiler's identifier names.
    const Section& names = sections.at("identifier names");
    // Indexing the map with a missing name would insert an area of zeros, and the lines below
    // would then compare against those.
    ASSERT_TRUE(areas.count("Property Names Table"));
    EXPECT_EQ(areas["Property Names Table"].base, names.start);
    // 48 names of one word each take 96 bytes and follow the property names without a gap.
    expect_area("Attribute Names Table", areas["Property Names Table"].end + 1, areas["Property Names Table"].end + 96);
    EXPECT_LT(areas["Attribute Names Table"].end, names.end);
    expect_area("Global variables", sections.at("global variables").start, sections.at("global variables").end - 1);
    // The compiler has one section for the pointers and the lines they lead to. The boundary
    // therefore comes from the report itself, and the checks make sure that the two areas together
    // fill the section exactly.
    expect_area("Grammar pointer table", sections.at("grammar table").start, areas["Grammar data"].base - 1);
    EXPECT_EQ(areas["Grammar data"].end, sections.at("grammar table").end - 1);
    expect_area("Action routine table", sections.at("actions table").start, sections.at("actions table").end - 1);
    // The section's end is exclusive, so end - 3 is the last byte before the count word and end -
    // 2 is the word's first byte, where the preposition table begins.
    if (GetParam().grammar_version == 1) {
        // The compiler counts the preposition table's count word with the parsing routines.
        expect_area("Parsing routine table", sections.at("parsing routines").start,
                    sections.at("parsing routines").end - 3);
        expect_area("Preposition table", sections.at("parsing routines").end - 2,
                    sections.at("adjectives table").end - 1);
    } else {
        EXPECT_FALSE(areas.count("Parsing routine table"));
        EXPECT_FALSE(areas.count("Preposition table"));
    }
    // The compiler's dictionary section runs on to the aligned start of the code.
    const Section& dictionary = sections.at("dictionary");
    ASSERT_TRUE(areas.count("Dictionary"));
    EXPECT_EQ(areas["Dictionary"].base, dictionary.start);
    EXPECT_LE(areas["Dictionary"].end, dictionary.end - 1);
    // Allows at most 7 bytes of padding. If the section's last byte is fff, the dictionary may end
    // anywhere from ff8 to fff.
    EXPECT_GT(areas["Dictionary"].end + 8, dictionary.end - 1);
}

TEST_P(InformGames, ObjectsHaveTheirShortNamesAndParents)
{
    std::string objects = report_part(game->full_report, "Objects");
    for (const GameObject& object : GetParam().objects) {
        // Checked first because at() would throw on an unknown identifier and end the test without
        // naming it.
        ASSERT_TRUE(game->debug.objects.count(object.identifier)) << object.identifier;
        uint32_t number = game->debug.objects.at(object.identifier);
        uint32_t parent = object.parent == nullptr ? 0 : game->debug.objects.at(object.parent);
        char heading[32];
        // The number is padded to three places as in the report, and the newline ties it to the
        // start of a line, so the heading of object 12 is not found inside that of 112.
        std::snprintf(heading, sizeof heading, "\n%3u. Attributes: ", number);
        size_t at = objects.find(heading);
        ASSERT_NE(at, std::string::npos) << object.identifier;
        char links[48];
        std::snprintf(links, sizeof links, "     Parent object: %3u  ", parent);
        // The position found is the newline before the heading. Searching from one further on
        // finds the end of the heading line, and the links start on the next line.
        size_t links_at = objects.find('\n', at + 1) + 1;
        // Only the beginning of the line is compared, as the sibling and child numbers that may
        // follow are not known here.
        EXPECT_EQ(objects.compare(links_at, std::strlen(links), links), 0) << object.identifier;
        size_t description = objects.find("         Description: \"", at);
        size_t name_start = description + std::strlen("         Description: \"");
        // Takes the rest of the line and expects the closing quote at its end, so a longer name
        // with the same beginning fails.
        EXPECT_EQ(objects.substr(name_start, objects.find('\n', name_start) - name_start),
                  std::string(object.short_name) + "\"")
            << object.identifier;
    }
    // The tree draws every object under its parent.
    std::string tree = report_part(game->full_report, "Object tree");
    for (const GameObject& object : GetParam().objects) {
        char line[64];
        std::snprintf(line, sizeof line, "[%3u] \"%s\"\n", game->debug.objects.at(object.identifier),
                      object.short_name);
        EXPECT_NE(tree.find(line), std::string::npos) << object.identifier << "\n" << tree;
    }
}

TEST_P(InformGames, AttributeAndPropertyNamesMatchTheCompilersNumbers)
{
    // Turned round to look names up by number. If several identifiers share a number, the
    // alphabetically last one is kept.
    std::map<uint32_t, std::string> attribute_names, property_names;
    for (const auto& [name, number] : game->debug.attributes)
        attribute_names[number] = name;
    for (const auto& [name, number] : game->debug.properties)
        property_names[number] = name;

    std::string objects = report_part(game->full_report, "Objects");
    // Matches a name with its number in brackets, such as shiny(3).
    std::regex named_attribute("([A-Za-z_0-9]+)\\(([0-9]+)\\)");
    // The two counters guard against an empty success: if the report's layout changed and no line
    // matched any more, the loop would compare nothing.
    int attributes_seen = 0;
    std::istringstream lines(objects);
    std::string line, previous;
    int properties_seen = 0;
    // A property line has fourteen spaces before its bracket. When the property has a name, it
    // stands alone on the line before, indented by twelve.
    std::regex property_line("^              \\[\\s*([0-9]+)\\] .*");
    while (std::getline(lines, line)) {
        if (line.find(". Attributes: ") != std::string::npos) {
            for (std::sregex_iterator it(line.begin(), line.end(), named_attribute), end; it != end; ++it) {
                uint32_t number = static_cast<uint32_t>(std::stoul((*it)[2]));
                // A number unknown to the compiler looks up an empty string, so the comparison
                // fails for it.
                EXPECT_EQ((*it)[1].str(), attribute_names[number]) << line;
                ++attributes_seen;
            }
        }
        std::smatch m;
        // A property line also starts with twelve spaces, so the missing bracket is what tells a
        // name from the property before. For the lines "name" and "[ 1] ...", cutting twelve
        // characters off the first leaves name, which is compared with the name of property 1.
        if (std::regex_match(line, m, property_line) && previous.rfind("            ", 0) == 0 &&
            previous.find('[') == std::string::npos) {
            uint32_t number = static_cast<uint32_t>(std::stoul(m[1]));
            EXPECT_EQ(previous.substr(12), property_names[number]) << line;
            ++properties_seen;
        }
        previous = line;
    }
    EXPECT_GT(attributes_seen, 0);
    EXPECT_GT(properties_seen, 0);
    // Every object the game gives a name property shows it by name.
    EXPECT_NE(objects.find("            name\n              [ 1] "), std::string::npos);
}

TEST_P(InformGames, ActionRoutineListNamesEveryAction)
{
    std::string routines = report_part(game->full_report, "Verb action routines");
    ASSERT_FALSE(routines.empty());
    // Without any actions the loop below would pass without checking anything.
    ASSERT_FALSE(game->debug.actions.empty());
    for (const auto& [identifier, number] : game->debug.actions) {
        char line[96];
        std::snprintf(line, sizeof line, "\n%3u. ", number);
        size_t at = routines.find(line);
        ASSERT_NE(at, std::string::npos) << identifier;
        std::string name = identifier.substr(2);  // without the ##
        // Takes the first bracket after the row's number. If the row had no name, this would be
        // the bracket of a later row, and its name would not match.
        size_t bracket = routines.find('<', at);
        // The length includes both brackets, so the name has to match completely: Buff expects the
        // six characters <Buff>, which a longer name beginning with Buff cannot give.
        EXPECT_EQ(routines.substr(bracket, name.size() + 2), "<" + name + ">") << identifier;
    }
}

TEST_P(InformGames, DictionaryHoldsTheGamesWords)
{
    std::string dictionary = report_part(game->full_report, "Dictionary");
    for (const char* word : GetParam().words) {
        // The bracket in front and the space behind make the word stand alone, so "on" is not
        // satisfied by "onto" or by the end of another word.
        std::regex entry("\\] " + std::string(word) + " ");
        EXPECT_TRUE(std::regex_search(dictionary, entry)) << word;
    }
    // The map's dictionary area covers the header and exactly the counted entries.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(dictionary, m, std::regex("Word count = ([0-9]+), word size = ([0-9]+)")));
    uint32_t count = static_cast<uint32_t>(std::stoul(m[1]));
    uint32_t size = static_cast<uint32_t>(std::stoul(m[2]));
    std::smatch separators;
    // The match runs to the last quote on the line, so a quotation mark may itself be one of the
    // separators.
    ASSERT_TRUE(std::regex_search(dictionary, separators, std::regex("Word separators = \"(.*)\"\n")));
    MapLine area = map_areas(game->full_report)["Dictionary"];
    // One byte for the number of separators, the separators, one byte for the entry size, two for
    // the word count, then the entries. With 3 separators and 100 entries of 9 bytes that is 1 + 3
    // + 1 + 2 + 900 = 907.
    EXPECT_EQ(area.size, 1 + separators[1].length() + 1 + 2 + count * size);
}

TEST_P(InformGames, GrammarLayoutOfTheGrammarVersion)
{
    std::string tables = report_part(game->full_report, "Parse tables");
    ASSERT_FALSE(tables.empty());
    bool gv1 = GetParam().grammar_version == 1;
    // The parsing routine section is printed for grammar version 1 alone, whereas prepositions are
    // listed for both versions, even though the map has no table of them in version 2.
    EXPECT_EQ(report_part(game->full_report, "Parsing routines").empty(), !gv1);
    EXPECT_FALSE(report_part(game->full_report, "Prepositions").empty());
    // A version 1 grammar without parsing routines: the section still appears, with a count of 0
    // and an empty list, and the prepositions are still resolved to words in the grammar lines.
    if (std::string(GetParam().source) == "bare_gv1_noparse.inf") {
        EXPECT_NE(game->full_report.find("  Number of parsing routines = 0\n\nparse# parsing-routine \"verb...\"\n\n\n"),
                  std::string::npos);
        std::string prepositions = report_part(game->full_report, "Prepositions");
        EXPECT_NE(prepositions.find("  Table entries = 4\n"), std::string::npos) << prepositions;
        for (const char* word : {"\"up\"", "\"in\"", "\"into\"", "\"on\""})
            EXPECT_NE(prepositions.find(word), std::string::npos) << word;
        EXPECT_NE(tables.find("\"get up NOUN\""), std::string::npos) << tables;
        EXPECT_NE(tables.find("\"put NOUN into NOUN\""), std::string::npos) << tables;
    }
    if (std::string(GetParam().source) == "bare_gv1.inf") {
        // The three routines are numbered from 0, and the lines below refer to them by those
        // numbers, one after its noun and two within a single line.
        EXPECT_NE(game->full_report.find("  Number of parsing routines = 3\n"), std::string::npos);
        EXPECT_NE(tables.find("\"hurl NOUN [parse 0] into NOUN\""), std::string::npos) << tables;
        EXPECT_NE(tables.find("\"paint SCOPE [parse 1] with TEXT [parse 2]\""), std::string::npos) << tables;
        EXPECT_NE(tables.find("\"paint ATTRIBUTE(shiny)\""), std::string::npos) << tables;
    }
    if (std::string(GetParam().source) == "bare_v3.inf") {
        // Prepositions that are alternatives for one place are joined by a slash. REVERSE stands
        // outside the quotes, as it belongs to the line and is not one of its words.
        EXPECT_NE(tables.find("\"hurl noun at / to noun\""), std::string::npos) << tables;
        EXPECT_NE(tables.find("into noun\" REVERSE"), std::string::npos) << tables;
        EXPECT_NE(tables.find("\"stack multi on noun\""), std::string::npos) << tables;
    }
    // Tests the beginning of the name, so both library games are covered. An attribute token has
    // to show the attribute's name and not its number.
    if (GetParam().grammar_version == 2 && std::string(GetParam().source).rfind("library", 0) == 0) {
        EXPECT_NE(tables.find("\"buff held on / onto noun\" REVERSE"), std::string::npos) << tables;
        EXPECT_NE(tables.find("\"zap at ATTRIBUTE(glowing)\""), std::string::npos) << tables;
        EXPECT_NE(tables.find("\"reckon topic\""), std::string::npos) << tables;
    }
}

// zreport -k: the object report names each object the compiler names, the action list
// names every action (also in a story without a table of action names), and the map
// labels every routine and array of the file at its place.
TEST_P(InformGames, DebugFileNamesObjectsActionsAndAreas)
{
    const std::string& debug_path = game->build.debug_path;
    // Gives zreport the compiler's debug file as well, which the kept full report was made
    // without.
    RunResult run = run_in_process(run_zreport, "zreport", {"-k", debug_path, "-f", "-w", "0", game->build.story_path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string& report = run.out;

    std::string objects = report_part(report, "Objects");
    // Classes are objects too, so both kinds go into one map by number. They are added second, and
    // a class identifier replaces an object identifier with the same number.
    std::map<uint32_t, std::string> object_names;
    for (const auto& [identifier, number] : game->debug.objects)
        object_names[number] = identifier;
    for (const auto& [identifier, number] : game->debug.classes)
        object_names[number] = identifier;
    int named = 0;
    // Object numbers start at 1, so an entry with 0 has no block in the report.
    for (const auto& [number, identifier] : object_names) {
        if (number == 0)
            continue;
        char heading[32];
        std::snprintf(heading, sizeof heading, "\n%3u. Attributes: ", number);
        size_t at = objects.find(heading);
        ASSERT_NE(at, std::string::npos) << identifier;
        // The search starts behind this heading's own marker, so it finds the next object's. The
        // block may take in the next object's number, which does no harm, while the identifier
        // lines of later objects stay outside it.
        size_t next = objects.find(". Attributes: ", at + 8);
        std::string block = objects.substr(at, next == std::string::npos ? std::string::npos : next - at);
        // Both newlines and the Properties line are part of the text, so the identifier has to be
        // complete and stand directly before the properties.
        EXPECT_NE(block.find("\n          Identifier: " + identifier + "\n          Properties:\n"), std::string::npos)
            << block;
        ++named;
    }
    EXPECT_GT(named, 0);

    std::string routines = report_part(report, "Verb action routines");
    for (const auto& [identifier, number] : game->debug.actions) {
        char line[32];
        std::snprintf(line, sizeof line, "\n%3u. ", number);
        size_t at = routines.find(line);
        ASSERT_NE(at, std::string::npos) << identifier;
        // The identifier's length fits because the two characters ## give way to the two brackets:
        // ##Take and <Take> both have six.
        EXPECT_EQ(routines.substr(routines.find('<', at), identifier.size()), "<" + identifier.substr(2) + ">")
            << identifier;
    }

    // Every routine and array of the file, from gameinfo.dbg as it stands.
    const std::string text = read_file(debug_path);
    std::map<std::string, MapLine> areas = map_areas(report);
    std::regex routine("<routine><identifier[^>]*>([^<]*)</identifier><value>[^<]*</value><address>\\s*([0-9]+)"
                       "</address><byte-count>([0-9]+)</byte-count>");
    // The address of an array is its value, while a routine has an address element of its own.
    // Both patterns capture name, address and size in this order, so one loop can handle them.
    std::regex array("<array><identifier>([^<]*)</identifier><value>\\s*([0-9]+)</value><byte-count>([0-9]+)"
                     "</byte-count>");
    int labelled = 0;
    for (const auto& [pattern, label] : {std::pair{routine, "Routine "}, std::pair{array, "Array "}}) {
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
            uint32_t size = static_cast<uint32_t>(std::stoul((*it)[3]));
            // Something without bytes covers no area of the map, so no label is expected for it.
            if (size == 0)
                continue;
            std::string name = label + (*it)[1].str();
            ASSERT_TRUE(areas.count(name)) << name;
            // The map line has to begin and end exactly with the routine or array, so neighbours
            // may not be merged under one label.
            EXPECT_EQ(areas[name].base, std::stoul((*it)[2])) << name;
            EXPECT_EQ(areas[name].size, size) << name;
            ++labelled;
        }
    }
    EXPECT_GT(labelled, 0);
    // Everything the report shows without -k is still there.
    EXPECT_NE(report.find(report_part(game->full_report, "Dictionary")), std::string::npos);
}

TEST(InformGameDebugFiles, AnotherGamesDebugFileIsRefusedBeforeAnyOutput)
{
    // This test does not use the fixture, so it has to check for the compiler itself before it
    // calls compiled().
    SKIP_WITHOUT_INFORM6();
    const CompiledGame& library = compiled(games()[0]);
    const CompiledGame& bare = compiled(games()[2]);
    ASSERT_TRUE(library.build.ok && bare.build.ok);
    // Tries several reports, since the debug file has to be checked before whichever of them
    // starts to print. Even the line with the story's name must not appear.
    for (const char* report : {"-i", "-f", "-m"}) {
        RunResult run = run_in_process(run_zreport, "zreport", {"-k", bare.build.debug_path, report, library.build.story_path});
        EXPECT_EQ(run.status, failure_status) << report;
        EXPECT_EQ(run.out, "") << report;
        EXPECT_EQ(run.err, "\nFatal: debug file does not belong to this story\n") << report;
    }
    // The story it belongs to is reported in full first.
    RunResult run = run_in_process(run_zreport, "zreport",
                                   {"-k", bare.build.debug_path, "-i", bare.build.story_path, library.build.story_path});
    // The error at the second story decides the exit status, although the first one was reported
    // successfully.
    EXPECT_EQ(run.status, failure_status);
    EXPECT_NE(run.out.find("Story file is " + bare.build.story_path), std::string::npos);
    EXPECT_EQ(run.out.find("Story file is " + library.build.story_path), std::string::npos);
    EXPECT_EQ(run.err, "\nFatal: debug file does not belong to this story\n");
}

// One instance of the suite for each entry in games(). Test names may hold just letters, digits
// and underscores, so the extension is cut off: library_v5.inf becomes library_v5.
INSTANTIATE_TEST_SUITE_P(Games, InformGames, testing::ValuesIn(games()),
                         [](const testing::TestParamInfo<Game>& info) {
                             std::string name = info.param.source;
                             return name.substr(0, name.find('.'));
                         });
