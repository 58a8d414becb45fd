/*
 * Builds small story images with crafted parser tables and checks that measure_grammar finds where
 * each table starts and ends, how many verbs, actions and parsing routines there are, and which
 * parser layout is in use. Most tests fill a StoryBuilder, call finish, and pass it to measure,
 * which opens the story and returns the GrammarLayout. The later tests open a story themselves and
 * check the dictionary search, the printing of words and prepositions, and that searches give the
 * same results under a DictionarySearchMemo. The measuring and searching calls take no story
 * argument, so an OpenStory must be alive around them.
 */
#include <gtest/gtest.h>

#include "grammar_layout.h"
#include "grammar_stories.h"
#include "output_formatter.h"
#include "print_format.h"
#include "story_file.h"
#include "story_session.h"

using namespace grammar_stories;

namespace {

// Opens the story, runs measure_grammar with its output captured, and returns the result by value,
// so the layout outlives the OpenStory. A fatal error fails the test but does not stop it: the
// caller then gets a zeroed layout. Warnings reach the caller only if a string is passed.
GrammarLayout measure(const StoryBuilder& story, std::string* warnings = nullptr)
{
    OpenStory open(story, 0);
    GrammarLayout layout{};
    FatalResult result = capture_run([&] { layout = measure_grammar(); });
    EXPECT_FALSE(result.failed) << result.err;
    // Without a fatal error, the captured error text consists of warnings, so a test can compare
    // it exactly.
    if (warnings != nullptr)
        *warnings = result.err;
    return layout;
}

// Pads a grammar version 1 line to its fixed 8 bytes: parameter count, six tokens, action number.
// A short list such as {1, 0} therefore ends in action 0; a list longer than 8 bytes would be cut.
std::vector<uint8_t> gv1_line(std::vector<uint8_t> bytes)
{
    bytes.resize(8, 0);
    return bytes;
}

}  // namespace

TEST(GrammarLayout, InfocomFixedLayoutIsLocatedAndSized)
{
    GrammarLayout layout = measure(InfocomFixed::build());
    EXPECT_EQ(layout.parser_type, ParserType::infocom_fixed);
    // The first block starts at verb_table + 4, after two 2-byte pointers, which gives two verbs.
    EXPECT_EQ(layout.verb_count, 2u);
    EXPECT_EQ(layout.verb_table_start, verb_table);
    EXPECT_EQ(layout.grammar_data_start, verb_table + 4);
    // The action count is the highest action number in the lines plus one: the lines use 2 and 5,
    // so 6.
    EXPECT_EQ(layout.action_count, 6u);
    EXPECT_EQ(layout.parsing_routine_count, 0u);
    // Zero bytes after the last line are skipped.
    EXPECT_EQ(layout.action_table_start, InfocomFixed::action_table);
    // Six actions of 2 bytes each put the pre-action table 12 bytes after the action table, and
    // the preposition table another 12 bytes on.
    EXPECT_EQ(layout.preaction_table_start, InfocomFixed::preaction_table);
    EXPECT_EQ(layout.preposition_table_start, InfocomFixed::preposition_table);
    EXPECT_TRUE(layout.byte_preposition_numbers);
    // The end is the address of the last byte, not the one after it: a 2-byte count and two 3-byte
    // entries make 8 bytes, so the last lies at offset 7.
    EXPECT_EQ(layout.preposition_table_end, InfocomFixed::preposition_table + 3 * 2 + 1);
}

TEST(GrammarLayout, InfocomVariableLinesAndWordPrepositions)
{
    StoryBuilder story(3, 0x800);
    story.set_serial("840726");
    story.set_word(header::dynamic_size, verb_table);
    story.place_dictionary(dictionary, "", 7, {{"look", {0x41, 0xff}}});
    // Lines of 2, 4 and 7 bytes: a block of 14 bytes for 3 lines averages 4.
    uint32_t end = place_blocks(story, {{{0x00, 0x03}, {0x41, 0x04, 0, 0}, {0x80, 0x06, 0, 0, 0x02, 0, 0}},
                                        {{0x00, 0x01}}});
    // The highest action number in the lines is 6, so the action table has seven words.
    set_words(story, end, {0x100, 0x100, 0x100, 0x100, 0x100, 0x100, 0x100});
    // The action and pre-action tables hold seven words each, 28 bytes together, before the
    // prepositions.
    uint32_t prepositions = end + 4 * 7;
    // 4-byte entries: the first entry's third byte is the high byte of a word.
    story.set_bytes(prepositions, {0, 1, 0x12, 0x34, 0x00, 0xf8});
    story.finish();
    GrammarLayout layout = measure(story);
    EXPECT_EQ(layout.parser_type, ParserType::infocom_variable);
    EXPECT_EQ(layout.action_count, 7u);
    EXPECT_EQ(layout.action_table_start, end);
    EXPECT_EQ(layout.preposition_table_start, prepositions);
    EXPECT_FALSE(layout.byte_preposition_numbers);
    // The 2-byte count and one 4-byte entry take 6 bytes, the last at offset 5.
    EXPECT_EQ(layout.preposition_table_end, prepositions + 4 + 1);
}

TEST(GrammarLayout, NoParseTables)
{
    StoryBuilder story(3, 0x800);
    story.set_serial("840726");
    story.set_word(header::dynamic_size, verb_table);
    story.finish();
    // The address where the verb table would start holds no pointers here. This must give zero
    // verbs and no fatal error, which measure checks.
    EXPECT_EQ(measure(story).verb_count, 0u);
}

TEST(GrammarLayout, VerbCountAndNumbersFromTheFirstPointer)
{
    // 32 verbs: the first block lies 64 bytes after the table's start.
    StoryBuilder story(3, 0x800);
    story.set_serial("840726");
    story.set_word(header::dynamic_size, verb_table);
    // All 32 blocks are alike: one 8-byte line with action 1, so the story has two actions.
    std::vector<std::vector<std::vector<uint8_t>>> blocks(32, {{0, 0, 0, 0, 0, 0, 0, 1}});
    uint32_t end = place_blocks(story, blocks);
    // Two action words, two empty pre-action words and a preposition count of 0.
    set_words(story, end, {0x100, 0x100, 0, 0, 0});
    story.finish();
    GrammarLayout layout = measure(story);
    // The distance to the first block divided by the pointer size: 64 / 2 = 32.
    EXPECT_EQ(layout.verb_count, 32u);
    EXPECT_EQ(layout.grammar_data_start, verb_table + 64);
}

TEST(GrammarLayout, InformVersionDecidesBetweenInform5AndInform6)
{
    struct Case {
        const char* serial;
        const char* inform;
        ParserType expected;
    };
    // The serial is looked at first. Only one made of digits that passes as an Inform date lets
    // the version text at 0x3C count; 840726 and the non-digit 26122x give an Infocom layout
    // although the text says 6.21.
    const Case cases[] = {
        {"261222", "5.12", ParserType::inform5},
        {"261222", "6.21", ParserType::inform_gv1},
        {"840726", "6.21", ParserType::infocom_fixed},
        {"26122x", "6.21", ParserType::infocom_fixed},
    };
    for (const Case& c : cases) {
        StoryBuilder story(5, 0x800);
        story.set_serial(c.serial);
        story.set_text(0x3C, c.inform);
        story.set_word(header::dynamic_size, verb_table);
        // Two verbs of three valid grammar version 1 lines each (block size 25).
        uint32_t end = place_blocks(
            story, {{gv1_line({1, 0, 0, 0, 0, 0, 0, 1}), gv1_line({0}), gv1_line({2, 0, 0xff, 0})}, {gv1_line({0})}});
        set_words(story, end, {0x100, 0x100, 0, 0, 0});
        story.finish();
        EXPECT_EQ(measure(story).parser_type, c.expected) << c.serial << " " << c.inform;
    }
}

// The size of the first block, taken from the distance between the first two pointers, narrows
// down the version. Version 1 blocks hold 8h+1 bytes, version 2 blocks 3n+1. A size of 10 fits
// only version 2 and 9 only version 1, but 25 fits both, so there the line contents decide.
TEST(GrammarLayout, GrammarVersionTest)
{
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> first_block;
        ParserType expected;
        bool warning;
    };
    // In the three cases of size 25 that expect version 2, the third line alone holds the byte
    // that is illegal in version 1, so every line has to be checked, not just the first. The last
    // case has 5 bytes and a count byte, size 6, which fits neither version: it is taken as
    // version 1 with a warning.
    const Case cases[] = {
        {"three valid version 1 lines (size 25)",
         {gv1_line({1, 0}), gv1_line({2, 0x10, 0xb0, 0x80}), gv1_line({0})},
         ParserType::inform_gv1, false},
        {"one version 2 line without tokens (size 4)", {{0x00, 0x01, 15}}, ParserType::inform_gv2, false},
        {"version 2 line with two tokens (size 10)",
         {{0x00, 0x01, 0x01, 0x00, 0x00, 0x42, 0x12, 0x34, 15}}, ParserType::inform_gv2, false},
        {"size 25 = 8h+1 but a token in 9..15", {gv1_line({0}), gv1_line({1, 0}), gv1_line({1, 9})}, ParserType::inform_gv2, false},
        {"size 25 = 8h+1 but a token in 112..127", {gv1_line({0}), gv1_line({1, 0}), gv1_line({1, 0x70})}, ParserType::inform_gv2, false},
        {"size 25 = 8h+1 but a parameter count above 6", {gv1_line({0}), gv1_line({1, 0}), gv1_line({7, 0})}, ParserType::inform_gv2, false},
        {"one version 1 line (size 9)", {gv1_line({1, 0})}, ParserType::inform_gv1, false},
        {"size neither 1 mod 3 nor 1 mod 8", {{1, 0, 0, 0, 0}}, ParserType::inform_gv1, true},
    };
    for (const Case& c : cases) {
        StoryBuilder story(5, 0x800);
        story.set_serial("261222");
        story.set_text(0x3C, "6.41");
        story.set_word(header::dynamic_size, verb_table);
        // The second verb is needed for its pointer, which marks where the first block ends.
        uint32_t end = place_blocks(story, {c.first_block, {{0x00, 0x01, 15}}});
        // Lines read in the wrong layout run on into the tables: end them there.
        set_words(story, end, std::vector<uint16_t>(16, 0x0F0F));
        story.finish();
        std::string warnings;
        GrammarLayout layout = measure(story, &warnings);
        EXPECT_EQ(layout.parser_type, c.expected) << c.what;
        // Comparing with an empty string also proves that the other cases give no warning at all.
        EXPECT_EQ(warnings, c.warning ? "Grammar table illegal size!" : "") << c.what;
    }
}

TEST(GrammarLayout, GrammarVersion2Sizing)
{
    StoryBuilder story(5, 0x800);
    story.set_serial("261222");
    story.set_text(0x3C, "6.41");
    story.set_word(header::dynamic_size, verb_table);
    // Actions 3 and 0x0405 & 0x3FF = 5 (the reverse bit is not part of the number).
    uint32_t end = place_blocks(story, {{{0x00, 0x03, 0x01, 0x00, 0x00, 15}}, {{0x04, 0x05, 15}}});
    // A nonzero word directly after the last line marks the start of the action table.
    story.set_word(end, 0x100);
    story.finish();
    GrammarLayout layout = measure(story);
    EXPECT_EQ(layout.parser_type, ParserType::inform_gv2);
    // The highest action number is 5, so six actions. Without the mask, 0x0405 would give over a
    // thousand.
    EXPECT_EQ(layout.action_count, 6u);
    EXPECT_EQ(layout.action_table_start, end);
    // Version 2 grammar has neither pre-action nor preposition table. Both are reported as empty
    // at the end of the action table, 6 * 2 = 12 bytes on.
    EXPECT_EQ(layout.preaction_table_start, end + 12);
    EXPECT_EQ(layout.preposition_table_start, end + 12);
    EXPECT_EQ(layout.preposition_table_end, end + 12);
    EXPECT_EQ(layout.parsing_routine_count, 0u);
}

TEST(GrammarLayout, ParsingRoutinesOfGrammarVersion1)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> token_line;
        uint32_t routines;
    };
    // Each kind of routine token covers 32 numbers: noun routines from 16, text routines from 48,
    // scope routines from 80. The table size is the highest routine number plus one, so token 111
    // is routine 111 - 80 = 31 and needs 32 entries, while token 50 is routine 2 and needs 3.
    const Case cases[] = {
        {"noun routine 0 (token 16)", gv1_line({1, 16, 0, 0, 0, 0, 0, 1}), 1},
        {"scope routine 31 (token 111)", gv1_line({1, 111, 0, 0, 0, 0, 0, 1}), 32},
        {"text routine 2 (token 50)", gv1_line({2, 0, 50, 0, 0, 0, 0, 1}), 3},
        // No line names a parsing routine: the table is empty and the prepositions follow
        // the action table directly.
        {"no parsing routine", gv1_line({1, 0, 0xff, 0, 0, 0, 0, 1}), 0},
    };
    for (const Case& c : cases) {
        StoryBuilder story(5, 0x800);
        story.set_serial("261222");
        story.set_text(0x3C, "6.21");
        story.set_word(header::dynamic_size, verb_table);
        uint32_t end = place_blocks(story, {{c.token_line}, {gv1_line({0, 0, 0, 0, 0, 0, 0, 0})}});
        // The lines use actions 1 and 0, so the action table has two words.
        set_words(story, end, {0x100, 0x101});
        // The parsing routines follow the 4 bytes of the action table, 2 bytes each, and the
        // prepositions come after them. A wrong routine count would therefore move the preposition
        // table as well.
        uint32_t prepositions = end + 4 + 2 * c.routines;
        for (uint32_t r = 0; r < c.routines; ++r)
            story.set_word(end + 4 + 2 * r, static_cast<uint16_t>(0x200 + r));
        // One entry of 4 bytes. Its third byte is 0, the high byte of a word number, which tells
        // it apart from a 3-byte entry.
        story.set_bytes(prepositions, {0, 1, 0x02, 0x06, 0x00, 0xff});
        story.finish();
        GrammarLayout layout = measure(story);
        EXPECT_EQ(layout.parser_type, ParserType::inform_gv1) << c.what;
        EXPECT_EQ(layout.action_count, 2u) << c.what;
        EXPECT_EQ(layout.parsing_routine_count, c.routines) << c.what;
        EXPECT_EQ(layout.preposition_table_start, prepositions) << c.what;
        EXPECT_FALSE(layout.byte_preposition_numbers) << c.what;
        EXPECT_EQ(layout.preposition_table_end, prepositions + 5) << c.what;
    }
}

TEST(GrammarLayout, FirstBlockWithoutLinesIsNotMeasured)
{
    // Infocom: the first verb has no lines; the second block's 8-byte lines decide.
    StoryBuilder story(3, 0x800);
    story.set_serial("840726");
    story.set_word(header::dynamic_size, verb_table);
    // The empty block is just its count byte. The second block has 17 bytes for two lines, and (17
    // - 1) / 2 gives the 8-byte lines of the fixed layout.
    uint32_t end = place_blocks(story, {{}, {{0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 1}}, {{0, 0, 0, 0, 0, 0, 0, 1}}});
    set_words(story, end, {0x100, 0x100, 0, 0, 0});
    story.finish();
    GrammarLayout layout = measure(story);
    EXPECT_EQ(layout.parser_type, ParserType::infocom_fixed);
    EXPECT_EQ(layout.verb_count, 3u);
    EXPECT_EQ(layout.action_table_start, end);

    // Every block empty: nothing to measure, the fixed layout stays.
    StoryBuilder empty(3, 0x800);
    empty.set_serial("840726");
    empty.set_word(header::dynamic_size, verb_table);
    uint32_t empty_end = place_blocks(empty, {{}, {}});
    // With no lines at all, this nonzero word follows the two count bytes directly, so no padding
    // is skipped before the action table.
    empty.set_word(empty_end, 0x100);
    empty.finish();
    GrammarLayout none = measure(empty);
    EXPECT_EQ(none.parser_type, ParserType::infocom_fixed);
    // No line names an action, so the highest number stays 0 and the count is still 1.
    EXPECT_EQ(none.action_count, 1u);
    EXPECT_EQ(none.action_table_start, empty_end);

    // Inform: a first block of 0 lines (size 1) does not make a version 2 story version 1.
    StoryBuilder inform(5, 0x800);
    inform.set_serial("261222");
    inform.set_text(0x3C, "6.41");
    inform.set_word(header::dynamic_size, verb_table);
    // Size 1 fits both 8h+1 and 3n+1, so it proves nothing. The second block has 7 bytes, which
    // fits version 2 only.
    uint32_t inform_end = place_blocks(inform, {{}, {{0x00, 0x02, 0x01, 0x00, 0x00, 15}}, {{0x00, 0x01, 15}}});
    inform.set_word(inform_end, 0x100);
    inform.finish();
    GrammarLayout gv2 = measure(inform);
    EXPECT_EQ(gv2.parser_type, ParserType::inform_gv2);
    EXPECT_EQ(gv2.action_count, 3u);
}

TEST(GrammarLayout, SingleVerbTable)
{
    // With one verb the table has no second pointer: the lines themselves decide.
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> block;
        const char* serial;
        ParserType expected;
        uint32_t actions;
    };
    // The expected action count is again the action number in the line plus one, which also shows
    // that the line was read in the right layout: the action is the last byte in the first two
    // cases and the leading word in the third. The version text is the same in all three, so only
    // the serial separates Infocom from Inform.
    const Case cases[] = {
        {"Infocom 8-byte lines", {{0, 0, 0, 0, 0, 0, 0, 4}}, "840726", ParserType::infocom_fixed, 5},
        {"Inform version 1 lines", {gv1_line({1, 0, 0, 0, 0, 0, 0, 2})}, "261222", ParserType::inform_gv1, 3},
        {"Inform version 2 lines", {{0x00, 0x07, 0x01, 0x00, 0x00, 15}}, "261222", ParserType::inform_gv2, 8},
    };
    for (const Case& c : cases) {
        StoryBuilder story(5, 0x800);
        story.set_serial(c.serial);
        story.set_text(0x3C, "6.41");
        story.set_word(header::dynamic_size, verb_table);
        uint32_t end = place_blocks(story, {c.block});
        story.set_word(end, 0x100);
        story.set_word(end + 2 * c.actions, 0x0001);  // a one-entry preposition table
        story.finish();
        GrammarLayout layout = measure(story);
        EXPECT_EQ(layout.verb_count, 1u) << c.what;
        EXPECT_EQ(layout.parser_type, c.expected) << c.what;
        EXPECT_EQ(layout.action_count, c.actions) << c.what;
        EXPECT_EQ(layout.action_table_start, end) << c.what;
    }
}

TEST(GrammarLayout, Version6LayoutThroughTheDictionary)
{
    // Two verb records at 0x500 and 0x510 (0x508 is no verb's); entry tables at 0x600
    // (one-object, 2 entries) and 0x640 (two-object, 1 entry).
    StoryBuilder story(6, 0x1000);
    story.set_serial("880101");
    // Version 6 has no verb table at the start of static memory. The addresses of the action
    // tables are read from the two words just before the object table.
    story.set_word(header::object_table, 0x800);
    story.set_word(0x800 - 4, 0x700);  // action table
    story.set_word(0x800 - 2, 0x710);  // pre-action table: 8 actions
    // Entry length 9 in version 6 text: 6 bytes text, the record word at 6, flags last.
    story.place_dictionary(dictionary, "", 9,
                           {{"look", {0x05, 0x00, 0x01}},    // record 0x500, flags 0x01
                            {"take", {0x05, 0x10, 0x01}},    // record 0x510
                            {"get", {0x05, 0x10, 0x01}},     // synonym of take
                            {"in", {0x00, 0x00, 0x08}},      // a preposition, not a verb
                            {"noun", {0x05, 0x08, 0x81}},    // bit 7 set: not a verb record
                            {"high", {0x07, 0x00, 0x01}}});  // at the action table: ignored
    // A verb record is four words, 8 bytes; the third points to its one-object entries and the
    // fourth to its two-object entries, with 0 for none.
    set_words(story, 0x500, {1, 0x1111, 0x600, 0});
    set_words(story, 0x510, {0, 0x2222, 0, 0x640});
    // A count word comes first, then entries of three words in the one-object table and of five
    // words in the two-object table.
    set_words(story, 0x600, {2, 3, 0, 0x0011, 4, 0x21B, 0x0022});
    set_words(story, 0x640, {1, 5, 0, 0x0033, 0x21B, 0x0044});
    story.finish();
    GrammarLayout layout = measure(story);
    EXPECT_EQ(layout.parser_type, ParserType::infocom_v6);
    EXPECT_EQ(layout.action_table_start, 0x700u);
    EXPECT_EQ(layout.preaction_table_start, 0x710u);
    // The distance between the two tables in words: (0x710 - 0x700) / 2 = 8.
    EXPECT_EQ(layout.action_count, 8u);
    // The count covers the whole span from the lowest to the highest record, so the unused slot at
    // 0x508 is counted too.
    EXPECT_EQ(layout.verb_count, 3u);  // (0x510 + 8 - 0x500) / 8
    EXPECT_EQ(layout.verb_table_start, 0x500u);
    EXPECT_EQ(layout.grammar_data_start, 0x600u);
    // The two-object table lies highest: its count word and one 10-byte entry end at 0x64C. There
    // is no preposition table, so start and end are both that address.
    EXPECT_EQ(layout.preposition_table_start, 0x640u + 2 + 10);
    EXPECT_EQ(layout.preposition_table_end, 0x640u + 2 + 10);
}

// A start of 0 searches from the first entry, while the address of an entry continues after it.
// Feeding each result back in thus walks through all words of one value until 0 is returned.
TEST(GrammarLayout, DictionarySearch)
{
    OpenStory open(InfocomFixed::build(), 0);
    uint32_t get = entry(2, 7, 0);
    uint32_t take = entry(2, 7, 1);
    uint32_t drop = entry(2, 7, 2);
    EXPECT_EQ(find_dictionary_word(0, 0xff, 0x40, ParserType::infocom_fixed), get);
    EXPECT_EQ(find_dictionary_word(get, 0xff, 0x40, ParserType::infocom_fixed), take);
    EXPECT_EQ(find_dictionary_word(take, 0xff, 0x40, ParserType::infocom_fixed), 0u);
    EXPECT_EQ(find_dictionary_word(0, 0xfe, 0x40, ParserType::infocom_fixed), drop);
    EXPECT_EQ(find_dictionary_word(0, 0xf0, 8, ParserType::infocom_fixed), InfocomFixed::on);
    EXPECT_EQ(find_dictionary_word(0, 0xf1, 8, ParserType::infocom_fixed), InfocomFixed::in);
    // Value and flag must both match: no word has preposition number 0xf2, and no verb below has
    // number 0xfd.
    EXPECT_EQ(find_dictionary_word(0, 0xf2, 8, ParserType::infocom_fixed), 0u);
    EXPECT_EQ(find_dictionary_word(0, 0xfd, 0x40, ParserType::infocom_fixed), 0u);
}

TEST(GrammarLayout, InfocomVerbNumberIsTheSecondValueUnlessTheLowBitsSay1)
{
    StoryBuilder story(3, 0x800);
    // The low two bits of the flags choose the value: 0x62 has 2 there, so the second value 0xf5
    // counts; 0x41 has 1, so the first value 0xf5 counts. Both words match the same number.
    story.place_dictionary(dictionary, "", 7, {{"sit", {0x62, 0x11, 0xf5}}, {"lie", {0x41, 0xf5, 0x22}}});
    story.finish();
    OpenStory open(story, 0);
    EXPECT_EQ(find_dictionary_word(0, 0xf5, 0x40, ParserType::infocom_fixed), entry(0, 7, 0));
    EXPECT_EQ(find_dictionary_word(entry(0, 7, 0), 0xf5, 0x40, ParserType::infocom_fixed), entry(0, 7, 1));
    // Inform stories: the verb bit is 1 and the number is always the first value.
    StoryBuilder inform(5, 0x800);
    inform.place_dictionary(dictionary, "", 9, {{"sit", {0x41, 0x11, 0xf5}}, {"lie", {0x01, 0xf5, 0x22}}});
    inform.finish();
    OpenStory reopened(inform, 0);
    // The caller passes mask 0x40 here too, yet "lie" is found with flags 0x01: for Inform types
    // the search tests the Inform verb bit instead. "sit" holds 0xf5 only as its second value and
    // is passed over.
    EXPECT_EQ(find_dictionary_word(0, 0xf5, 0x40, ParserType::inform_gv2), entry(0, 9, 1));
}

TEST(GrammarLayout, DictionaryWordsWithSynonyms)
{
    struct Case {
        uint32_t value;
        uint32_t address;
        uint32_t mask;
        ParserType type;
        const char* expected;
    };
    // Verbs are looked up by value, prepositions start from the given address: "onto" comes first
    // when its own entry is passed. The last case uses 0xf0, which the dictionary does hold, so
    // the missing address alone gives no-preposition. The Inform type prints the addressed word
    // without synonyms.
    const Case cases[] = {
        {0xff, 0, 0x40, ParserType::infocom_fixed, "\"get\", synonyms = \"take\""},
        {0xfe, 0, 0x40, ParserType::infocom_fixed, "\"drop\""},
        {0xfd, 0, 0x40, ParserType::infocom_fixed, " no-verb"},
        {0xf0, InfocomFixed::on, 8, ParserType::infocom_fixed, "\"on\", synonyms = \"onto\""},
        {0xf0, InfocomFixed::on + 7, 8, ParserType::infocom_variable, "\"onto\", synonyms = \"on\""},
        {0xf0, InfocomFixed::on, 8, ParserType::inform_gv1, "\"on\""},
        {0xf0, 0, 8, ParserType::infocom_fixed, " no-preposition"},
    };
    for (const Case& c : cases) {
        OpenStory open(InfocomFixed::build(), 0);
        EXPECT_EQ(capture_output([&] { print_dictionary_words(c.value, c.address, c.mask, c.type); }), c.expected);
    }
}

TEST(GrammarLayout, ThreeWordsAndTheContinuationIndent)
{
    StoryBuilder story(3, 0x800);
    story.place_dictionary(dictionary, "", 7,
                           {{"alpha", {0x41, 0xff}}, {"bravo", {0x41, 0xff}}, {"charlie", {0x41, 0xff}}});
    story.finish();
    // At width 40 the first line takes 35 characters; a space and the quoted "charli" would need 9
    // more. The indent of 27 is "verb = " (7), the quoted "alpha" (7), ", " (2) and "synonyms = "
    // (11).
    OpenStory open(story, 40);
    // The third word does not fit: it continues under the second, at the column where
    // "synonyms = " ended (version 3 words hold six letters).
    EXPECT_EQ(capture_output([] {
                  emit<"verb = ">();
                  print_dictionary_words(0xff, 0, 0x40, ParserType::infocom_fixed);
                  emit<"\n">();
              }),
              "verb = \"alpha\", synonyms = \"bravo\",\n" + std::string(27, ' ') + "\"charli\"\n");
}

TEST(GrammarLayout, PrepositionNames)
{
    OpenStory open(InfocomFixed::build(), 0);
    EXPECT_EQ(capture_output([] { print_preposition(0xf1, true, InfocomFixed::preposition_table); }), "in");
    EXPECT_EQ(capture_output([] { print_preposition(0xf0, true, InfocomFixed::preposition_table); }), "on");
    // A number that is not in the table prints nothing, not even a placeholder.
    EXPECT_EQ(capture_output([] { print_preposition(0xf7, true, InfocomFixed::preposition_table); }), "");
}

// A version 5 dictionary of 9-byte entries whose three data bytes give every layout's
// flags and values, with the entries of one value apart from each other: the Inform
// layouts read flags 1 and value 0x10 or 0x20 in turn; Infocom's fixed layout the verbs
// a, b, c, e; the version 6 layout flags in the last byte (a, b, c, d, f) and the word
// after the text as the value (0x4110 twice).
StoryBuilder interleaved_values()
{
    StoryBuilder story(5, 0x800);
    story.place_dictionary(dictionary, ".,", 9,
                           {{"a", {0x41, 0x10, 0x41}},
                            {"b", {0x41, 0x20, 0x01}},
                            {"c", {0x41, 0x10, 0x41}},
                            {"d", {0x09, 0x20, 0x09}},
                            {"e", {0x41, 0x10, 0x08}},
                            {"f", {0x01, 0x20, 0x41}}});
    story.finish();
    return story;
}

// Runs the same queries without and then with a DictionarySearchMemo and expects equal results,
// whatever the start, value, mask or layout.
TEST(GrammarLayout, RememberedSearchesFindWhatPlainSearchesFind)
{
    struct Dictionary {
        StoryBuilder story;
        uint32_t entry_length;
        std::vector<uint32_t> values;
    };
    // Each list also has a value that no entry yields, so that failed searches are compared as
    // well. Both dictionaries have two separators and six entries, which the entry() calls below
    // rely on.
    const Dictionary dictionaries[] = {
        {InfocomFixed::build(), 7, {0xf0, 0xf1, 0xfe, 0xff, 0x00}},
        {interleaved_values(), 9, {0x10, 0x20, 0x30, 0x4110, 0x4120, 0x0920, 0x0120}},
    };
    for (const Dictionary& d : dictionaries) {
        SCOPED_TRACE(d.entry_length);
        OpenStory open(d.story, 0);
        struct Query {
            uint32_t start, value, mask;
            ParserType type;
        };
        std::vector<Query> queries;
        // One byte before the first entry is a start that is neither 0 nor the address of an
        // entry.
        std::vector<uint32_t> starts = {0, entry(2, d.entry_length, 0) - 1};
        for (uint32_t i = 0; i < 6; ++i)
            starts.push_back(entry(2, d.entry_length, i));
        for (uint32_t start : starts)
            for (uint32_t value : d.values)
                for (uint32_t mask : {0x40u, 8u, 1u})
                    for (ParserType type : {ParserType::infocom_fixed, ParserType::infocom_v6, ParserType::inform_gv1})
                        queries.push_back({start, value, mask, type});
        // The expected results must be collected before the memo exists; otherwise it would be
        // compared with itself.
        std::vector<uint32_t> plain;
        for (const Query& q : queries)
            plain.push_back(find_dictionary_word(q.start, q.value, q.mask, q.type));
        // The memo is not passed to the searches: it takes effect just by being alive, so it must
        // stay in scope for both passes.
        DictionarySearchMemo memo;
        // The second pass repeats every query once the first has asked them all, so remembered
        // answers are checked as well as new ones.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < queries.size(); ++i)
                EXPECT_EQ(find_dictionary_word(queries[i].start, queries[i].value, queries[i].mask, queries[i].type),
                          plain[i])
                    << i;
    }
}
