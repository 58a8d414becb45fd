/*
 * Builds small stories in memory with tables at chosen addresses and checks the rows of the map
 * printed for them. Each test fills a StoryBuilder, calls finish() after its last write and hands
 * the story to map_of, which opens it and captures what report_map prints. Addresses and sizes are
 * in hex and the end address is inclusive, so a size is end - base + 1. A row without a name is a
 * gap between two areas.
 */
#include <gtest/gtest.h>

#include "story_file.h"
#include "story_map.h"
#include "story_session.h"
#include "zreport_main.h"

namespace {

// report_map takes no argument and works on the story that is open, so the OpenStory has to live
// until the capture has returned.
std::string map_of(const StoryBuilder& story)
{
    OpenStory open(story);
    return capture_output([] { report_map(); });
}

// Words go in two bytes apart: {0x404, 0x415} at 0x400 fills 0x400 and 0x402.
void set_words(StoryBuilder& story, uint32_t address, const std::vector<uint16_t>& words)
{
    for (size_t i = 0; i < words.size(); ++i)
        story.set_word(address + 2 * static_cast<uint32_t>(i), words[i]);
}

}  // namespace

TEST(StoryMap, AreasSortedWithGapsBetween)
{
    StoryBuilder story(5, 0x6000);
    story.set_serial("840726");
    // 96 pointers of 2 bytes take 0xc0 bytes, 0x40 to 0xff. Each "a" fits in one 2-byte word of
    // text, so the data takes another 0xc0, up to 0x1bf.
    story.place_abbreviations(0x40, 0x100, std::vector<std::string>(96, "a"));
    story.place_dictionary(0x200, "", 9, {{"one", {}}, {"two", {}}});
    // 126 bytes of property defaults and two 14-byte entries make 0x9a, so property data at 0x39a
    // follows the object table with no gap row.
    story.place_objects(0x300, {}, std::vector<ObjectSpec>(2), 0x39a);
    story.set_word(header::globals, 0x500);
    story.place_header_extension(0x700, {0, 0, 0x5000});
    // A count byte and five 2-byte characters make 0xb bytes. The table lies above the resident
    // size of 0x1000, so its row comes after the paged memory that contains it.
    story.place_unicode_table(0x700, 0x5000, {0xe4, 0xf6, 0xfc, 0xc4, 0xd6});
    story.place_alphabet(0x800, "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                         " \n0123456789.,!?_#'\"/\\-:()");
    story.set_word(header::dynamic_size, 0x900);  // a verb table whose first word is 0
    story.set_resident_size(0x1000);
    story.finish();
    EXPECT_EQ(map_of(story),
              "Inform Version: 0\n"
              "\n    **** Story file map ****\n\n"
              " Base    End   Size\n"
              "    0     3f     40  Story file header\n"
              "   40     ff     c0  Abbreviation pointer table\n"
              "  100    1bf     c0  Abbreviation data\n"
              "  1c0    1ff     40\n"
              "  200    215     16  Dictionary\n"
              "  216    2ff     ea\n"
              "  300    399     9a  Object table\n"
              "  39a    39d      4  Property data\n"
              "  39e    4ff    162\n"
              "  500    6df    1e0  Global variables\n"
              "  6e0    6ff     20\n"
              "  700    707      8  Header extension table\n"
              "  708    7ff     f8\n"
              "  800    84d     4e  Alphabet\n"
              "  84e    fff    7b2\n"
              " 1000   5fff   5000  Paged memory\n"
              " 5000   500a      b  Unicode table\n");
}

TEST(StoryMap, InfocomGrammarAreas)
{
    // The fixed-layout tables of the grammar tests: verb table 0x400, grammar to the zero
    // padding, 6 actions at 0x420, 6 pre-actions, then 2 prepositions of 3 bytes.
    StoryBuilder story(3, 0x800);
    story.set_serial("840726");
    story.set_word(header::dynamic_size, 0x400);
    story.place_dictionary(0x200, "", 7, {{"get", {0x41, 0xff}}, {"drop", {0x41, 0xfe}}, {"on", {0x08, 0xf0}}});
    story.place_objects(0x100, {}, std::vector<ObjectSpec>(1), 0x100 + 62 + 9);
    // The first verb has a count byte and two 8-byte lines, and 0x404 + 17 = 0x415 is where the
    // second verb starts.
    set_words(story, 0x400, {0x404, 0x415});
    // Each line ends with its action number. The highest is 5, which makes 6 action routines. The
    // lines stop at 0x41d, and the two zero bytes before 0x420 count as grammar data in the map.
    story.set_bytes(0x404, {2, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 0xf0, 0, 0, 0, 0, 5, 1, 1, 0xf1, 0, 0, 0, 0, 0, 5});
    set_words(story, 0x420, {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0, 0, 0, 0, 0, 0x180});
    story.set_bytes(0x438, {0, 2, 0x02, 0x0f, 0xf0, 0x02, 0x0f, 0xf1});
    story.set_word(header::globals, 0x600);
    story.finish();
    std::string out = map_of(story);
    EXPECT_NE(out.find("  400    403      4  Grammar pointer table\n"
                       "  404    41f     1c  Grammar data\n"
                       "  420    42b      c  Action routine table\n"
                       "  42c    437      c  Pre-action routine table\n"
                       "  438    43f      8  Preposition table\n"),
              std::string::npos)
        << out;
}

TEST(StoryMap, EmptyParsingRoutineTableOfGrammarVersion1)
{
    // No grammar line names a parsing routine: the table between actions and prepositions
    // is empty and shows with size 0, and the prepositions start where the actions end.
    StoryBuilder story(5, 0x800);
    story.set_serial("261222");
    story.set_text(0x3C, "6.21");
    story.set_word(header::dynamic_size, 0x400);
    story.place_dictionary(0x200, "", 9, {{"get", {0x01, 0xff}}, {"up", {0x08, 0xff}}});
    story.place_objects(0x100, {}, std::vector<ObjectSpec>(1), 0x100 + 126 + 14);
    set_words(story, 0x400, {0x404, 0x40d});
    // One 8-byte line for each verb, with actions 0 and 1, so the action table has two routines,
    // 0x416 to 0x419.
    story.set_bytes(0x404, {1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0xff, 0, 0, 0, 0, 0, 1});
    uint32_t actions = 0x416;
    // After the two routines come the preposition count, 1, and one 4-byte entry: 6 bytes from
    // 0x41a. The empty table has the same base, and its end is one below it, 0x419.
    set_words(story, actions, {0x100, 0x101, 1, 0x0209, 0xff});
    story.set_word(header::globals, 0x600);
    story.finish();
    std::string out = map_of(story);
    EXPECT_NE(out.find("  416    419      4  Action routine table\n"
                       "  41a    419      0  Parsing routine table\n"
                       "  41a    41f      6  Preposition table\n"),
              std::string::npos)
        << out;
}

TEST(StoryMap, VersionLineOfAnInform6StoryAndItsNameTables)
{
    struct Case {
        const char* inform;
        bool attribute_names;
    };
    // The two stories differ only in the version text at 0x3C, so that text alone decides whether
    // the attribute names row appears.
    for (const Case& c : {Case{"6.12", true}, Case{"6.05", false}}) {
        StoryBuilder story(5, 0x800);
        story.set_serial("261222");
        story.set_text(0x3C, c.inform);
        story.place_dictionary(0x200, "", 9, {{"x", {}}});
        story.place_objects(0x100, {}, std::vector<ObjectSpec>(1), 0x100 + 126 + 14);
        // Property data 0x18c..0x18d; class numbers 0x18e..0x191; property names of count 3.
        set_words(story, 0x18e, {2, 0, 3, 0, 0});
        story.set_word(header::dynamic_size, 0x400);
        story.set_word(header::globals, 0x600);
        story.finish();
        std::string out = map_of(story);
        EXPECT_EQ(out.rfind("Inform Version: ", 0), 0u) << out;
        // The class numbers end with a 0 word. The property count of 3 covers the count word and
        // two names, so that table is 3 * 2 = 6 bytes.
        EXPECT_NE(out.find("  18c    18d      2  Property data\n"
                           "  18e    191      4  Class Prototype Object Numbers\n"
                           "  192    197      6  Property Names Table\n"),
                  std::string::npos)
            << out;
        // 48 attribute names of one word each take 0x60 bytes from 0x198 and end below the
        // dictionary at 0x200.
        EXPECT_EQ(out.find("  198    1f7     60  Attribute Names Table\n") != std::string::npos, c.attribute_names)
            << out;
    }
}
