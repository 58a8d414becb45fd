/*
 * Feeds small symbol files and hand-built stories to the name lookup code and compares what it
 * prints. Names come from two places: a symbol table shared by the whole program, which
 * read_symbol_file fills, and name tables inside an Inform 6 story. An attribute or property
 * lookup given table address 0 asks the symbol table, while one given a story address asks only
 * the story. The symbol table outlives a test, so tests that fill it clear it again at the end.
 */
#include <gtest/gtest.h>

#include "inform_names.h"
#include "program_runner.h"
#include "story_file.h"
#include "story_session.h"

namespace {

// Reads a symbol file with the given text; the table is cleared again when it goes.
struct SymbolFile {
    ScratchDir dir;
    explicit SymbolFile(const std::string& text)
    {
        write_file(dir.file("game.sym"), text);
        // A file that cannot be opened leaves the table as it was. Clearing first makes a failed
        // read show up as missing names, not as names left by an earlier file.
        clear_symbol_table();
        read_symbol_file(dir.file("game.sym").c_str());
    }
    ~SymbolFile() { clear_symbol_table(); }
};

StoryBuilder any_story(const char* serial = "840726")
{
    StoryBuilder story(5, 0x800);
    story.set_serial(serial);
    story.finish();
    return story;
}

// `number` is the number looked up. In some rows it differs from the one in the file, to show that
// a neighbouring entry stays without a name.
struct NameCase {
    const char* file;
    char kind;  // a, p or g
    uint32_t number;
    const char* expected;  // nullptr: no name
};

}  // namespace

TEST(SymbolFile, LinesNameAttributesPropertiesAndGlobals)
{
    // Keywords may be shortened and their case does not matter. Attribute numbers follow C
    // notation: 0x0a is 10, and 012 is octal, 8 + 2 = 10. When a number is named twice the later
    // line wins, so attribute 3 ends up as "lamp".
    const NameCase cases[] = {
        {"attribute 3 light\n", 'a', 3, "light"},
        {"Attribute 3 light\nattribute 3 lamp\n", 'a', 3, "lamp"},
        {"ATTR 0x0a open\n", 'a', 10, "open"},
        {"a 012 worn\n", 'a', 10, "worn"},
        {"a +7 plus\n", 'a', 7, "plus"},
        {"  \tproperty\t\t5   colour  extra words\n", 'p', 5, "colour"},
        {"Prop 5 size\n", 'p', 5, "size"},
        {"global 0x10 score\n", 'g', 16, "score"},
        {"global 16 score extra\n", 'g', 16, nullptr},
        {"g 0 location\n", 'g', 0, "location"},
        {"a -1 negative\n", 'a', 1, nullptr},
        {"a 5\n", 'a', 5, nullptr},
        {"a\n", 'a', 0, nullptr},
        {"x 5 unknown\n", 'a', 5, nullptr},
        {"a five\n", 'a', 0, nullptr},
        {"a five named\n", 'a', 0, "named"},       // a number word that is not a number reads as 0
        {"a 9z trailing\n", 'a', 9, "trailing"},   // reading stops at the first non-digit
        {"a 2 two\n", 'a', 3, nullptr},            // beyond the highest number in the file
        {"a 4 four\na 2 two\n", 'a', 3, nullptr},  // within the array, never named
        {"a 1 last-line-without-end", 'a', 1, "last-line-without-end"},
        {"local 1 count\nroutine 1 main\n", 'a', 1, nullptr},
        {"\n\n   \nattribute 2 after-blank-lines\n", 'a', 2, "after-blank-lines"},
        {"p 1 one\r\n", 'p', 1, "one"},
    };
    OpenStory open(any_story(), 0);
    for (const NameCase& c : cases) {
        SymbolFile file(c.file);
        bool printed = false;
        std::string out = capture_output([&] {
            printed = c.kind == 'a'   ? print_attribute_name(0, c.number)
                      : c.kind == 'p' ? print_property_name(0, c.number)
                                      : print_global_name(c.number);
        });
        // No name means both a false result and no output, so a caller can print the bare number
        // instead.
        if (c.expected == nullptr) {
            EXPECT_FALSE(printed) << c.file;
            EXPECT_EQ(out, "") << c.file;
        } else {
            EXPECT_TRUE(printed) << c.file;
            EXPECT_EQ(out, c.expected) << c.file;
        }
    }
}

TEST(SymbolFile, LongNamesAndLongLines)
{
    OpenStory open(any_story(), 0);
    std::string long_name(100, 'n');
    // A line of more than 255 characters is read as several: the rest starts a new line.
    std::string long_line = "a 1 first" + std::string(300, ' ') + "p 2 second\n";
    // The name of 100 characters is cut to 79. In the long line, "a 1 first" and the spaces take
    // 309 characters, so the first 255 end within the spaces. The next piece starts with the other
    // 54 spaces, which are skipped before "p 2 second".
    SymbolFile file("a 3 " + long_name + "\n" + long_line);
    EXPECT_EQ(capture_output([] { print_attribute_name(0, 3); }), std::string(79, 'n'));
    EXPECT_EQ(capture_output([] { print_attribute_name(0, 1); }), "first");
    EXPECT_EQ(capture_output([] { print_property_name(0, 2); }), "second");
}

TEST(SymbolFile, NumbersBeyondWhatAStoryCanHaveAreIgnored)
{
    OpenStory open(any_story(), 0);
    // Each kind is tried on both sides of its limit: 47, 63 and 239 are the highest numbers kept.
    // The final line shows that reading goes on after ignored lines.
    SymbolFile file("a 4000000000 far\na 48 far\na 47 last\np 64 far\np 63 last\ng 240 far\ng 239 last\n"
                    "a 1 near\n");
    // Each array is one longer than the highest number accepted, so the ignored numbers did not
    // enlarge it.
    EXPECT_EQ(symbol_table.attributes.size(), 48u);
    EXPECT_EQ(symbol_table.properties.size(), 64u);
    EXPECT_EQ(symbol_table.globals.size(), 240u);
    EXPECT_EQ(capture_output([] { print_attribute_name(0, 1); }), "near");
    EXPECT_EQ(capture_output([] { print_attribute_name(0, 47); }), "last");
    EXPECT_EQ(capture_output([] { print_property_name(0, 63); }), "last");
    EXPECT_EQ(capture_output([] { print_global_name(239); }), "last");
    bool printed = true;
    EXPECT_EQ(capture_output([&] { printed = print_attribute_name(0, 48); }), "");
    EXPECT_FALSE(printed);
}

TEST(SymbolFile, MissingFileLeavesTheTableAlone)
{
    OpenStory open(any_story(), 0);
    SymbolFile file("a 1 kept\n");
    read_symbol_file((file.dir.path + "/absent.sym").c_str());
    EXPECT_EQ(capture_output([] { print_attribute_name(0, 1); }), "kept");
    // A second file replaces the first one's names.
    write_file(file.dir.file("other.sym"), "p 1 other\n");
    // The new file names only a property, yet attribute 1 loses its name: a successful read
    // replaces the whole table and does not merge into it.
    read_symbol_file(file.dir.file("other.sym").c_str());
    bool printed = true;
    EXPECT_EQ(capture_output([&] { printed = print_attribute_name(0, 1); }), "");
    EXPECT_FALSE(printed);
}

TEST(InformNames, VersionLineAndTablesOfAnInform6Story)
{
    struct Case {
        const char* serial;
        const char* inform;
        uint32_t version;
        bool attributes;
    };
    // The serial must look like a date of six digits for the story to count as Inform. Attribute
    // names are expected for 6.10 and 6.21 but not for 6.03.
    const Case cases[] = {
        {"261222", "6.21", 621, true},
        {"051231", "6.03", 603, false},
        {"990101", "6.10", 610, true},
        {"840726", "6.21", 0, false},  // serial beginning with 8: Infocom
        {"261222", "5.12", 0, false},  // an Inform 5 story has no name tables
        {"2612x2", "6.21", 0, false},
        {"262222", "6.21", 0, false},  // third character above 1
        {"261242", "6.21", 0, false},  // fifth character above 3
    };
    for (const Case& c : cases) {
        StoryBuilder story(5, 0x800);
        story.set_serial(c.serial);
        story.set_text(0x3C, c.inform);
        // Class numbers 1, 5 and the ending 0 after the property data ending at 0x3FF,
        // then a property names table of count 4.
        story.set_bytes(0x400, {0, 1, 0, 5, 0, 0, 0, 4});
        story.finish();
        OpenStory open(story);
        InformNameTables tables{};
        // The argument is the last byte of property data, so the class numbers are looked for from
        // the next byte, 0x400.
        std::string out = capture_output([&] { tables = find_inform_tables(0x3FF); });
        EXPECT_EQ(out, "Inform Version: " + std::to_string(c.version) + "\n") << c.serial << " " << c.inform;
        EXPECT_EQ(tables.inform_version, c.version);
        EXPECT_EQ(is_inform6_story(), c.version != 0) << c.serial << " " << c.inform;
        if (c.version == 0) {
            EXPECT_EQ(tables.class_numbers_start, 0u);
            EXPECT_EQ(tables.property_names_start, 0u);
            continue;
        }
        // End addresses are inclusive. The class words at 0x400 and 0x402 and the ending 0 at
        // 0x404 make 0x405 the last byte. Property names take 4 words with the count included,
        // 0x406 to 0x40D, and 48 attribute words, 96 bytes, follow from 0x40E.
        EXPECT_EQ(tables.class_numbers_start, 0x400u);
        EXPECT_EQ(tables.class_numbers_end, 0x405u);
        EXPECT_EQ(tables.property_names_start, 0x406u);
        EXPECT_EQ(tables.property_names_end, 0x406u + 2 * 4 - 1);
        EXPECT_EQ(tables.attribute_names_start, c.attributes ? 0x40Eu : 0u);
        EXPECT_EQ(tables.attribute_names_end, c.attributes ? 0x40Eu + 95 : 0u);
    }
}

TEST(InformNames, StoryNamesComeFromPackedStrings)
{
    StoryBuilder story(5, 0x800);
    story.set_serial("261222");
    story.set_text(0x3C, "6.21");
    // A table whose entry 1 names the string at 0x600 (packed 0x180) and entry 2 is 0.
    story.set_bytes(0x500, {0, 3, 0x01, 0x80, 0, 0});
    story.place_string(0x600, "heavy");
    story.finish();
    ScratchDir dir;
    // The file names number 2 only, the one whose entry in the story table is 0, so a wrong fall
    // back to the file would print "fromfile".
    write_file(dir.file("game.sym"), "a 2 fromfile\np 2 fromfile\n");
    read_symbol_file(dir.file("game.sym").c_str());
    OpenStory open(story, 0);
    bool printed = false;
    EXPECT_EQ(capture_output([&] { printed = print_story_name(0x500, 1); }), "heavy");
    EXPECT_TRUE(printed);
    EXPECT_EQ(capture_output([&] { printed = print_attribute_name(0x500, 1); }), "heavy");
    EXPECT_EQ(capture_output([&] { printed = print_property_name(0x500, 1); }), "heavy");
    EXPECT_EQ(capture_output([&] { printed = print_action_name(0x500, 1); }), "heavy");
    // With a story table the symbol file is not asked, even where the story has no name.
    EXPECT_EQ(capture_output([&] { printed = print_attribute_name(0x500, 2); }), "");
    EXPECT_FALSE(printed);
    EXPECT_EQ(capture_output([&] { printed = print_attribute_name(0, 2); }), "fromfile");
    EXPECT_TRUE(printed);
    // The file was read here without the SymbolFile helper, so nothing else clears the table for
    // the tests that follow.
    clear_symbol_table();
}
