/*
 * Checks the text the grammar report prints, from the wording of one line to whole reports with
 * their cross-reference lists. Wording tests put a single line into a ready-made story and fill in
 * the few layout fields by hand, so they don't depend on measuring. The other tests place verb
 * blocks and tables, let measure_grammar find them, either directly or inside report_grammar, and
 * compare the output with literal text. Spaces and line ends are part of the expected result. A
 * story must be open while the text is produced, because words, strings and grammar bytes are read
 * from it.
 */
#include <gtest/gtest.h>

#include "grammar_layout.h"
#include "grammar_lines.h"
#include "grammar_report.h"
#include "grammar_stories.h"
#include "output_formatter.h"
#include "story_file.h"
#include "story_session.h"

using namespace grammar_stories;

namespace {

// An Inform version 5 story for line wording: verb 255 "push", prepositions "in" and
// "on" (numbers 0xb0 and 0xb1 in a 4-byte preposition table at 0x500), and grammar lines
// placed by the tests from 0x600 on.
constexpr uint32_t inform_prepositions = 0x500;
// The line tests write to this address and hand it straight to print_grammar_line; no verb block
// points to it.
constexpr uint32_t lines = 0x600;
// The arguments are the number of separators, the entry length and the word's position. They must
// match the dictionary placed in inform_words_story: one separator, 9-byte entries, "in" second
// and "on" third.
constexpr uint32_t in = entry(1, 9, 1);
constexpr uint32_t on = entry(1, 9, 2);

// Returns a finished story without verb blocks. The type only selects the Inform version text,
// 5.12 or 6.21; whether the grammar is version 1 or 2 is settled later by the test's own lines or
// layout.
StoryBuilder inform_words_story(ParserType type)
{
    StoryBuilder story(5, 0x1000);
    story.set_serial("261222");
    story.set_text(0x3C, type == ParserType::inform5 ? "5.12" : "6.21");
    story.place_dictionary(dictionary, ",", 9,
                           {{"push", {0x41, 0xff}}, {"in", {0x08, 0xb0}}, {"on", {0x08, 0xb1}}});
    // A count word, then pairs of word address and number. The numbers must agree with the values
    // in the dictionary entries above.
    set_words(story, inform_prepositions, {2, in, 0xb0, on, 0xb1});
    story.finish();
    return story;
}

// Words one line as verb 0xff, "push". The story is taken by value, so writing the line changes
// only this copy and a caller can use its story again. Only the parser type and the preposition
// table are set, which is all the wording of these lines needs. With attribute_names 0 attributes
// appear as numbers.
std::string line_words(StoryBuilder story, ParserType type, const std::vector<uint8_t>& line,
                       uint32_t attribute_names = 0)
{
    story.set_bytes(lines, line);
    OpenStory open(story, 0);
    return capture_output([&] {
        GrammarLayout layout{};
        layout.parser_type = type;
        layout.preposition_table_start = inform_prepositions;
        print_grammar_line(layout, lines, 0xff, 0, attribute_names);
    });
}

// Splits the low 16 bits of a word into two bytes, high byte first, the order in which stories
// store words. It lets dictionary addresses be put into a byte list.
std::vector<uint8_t> be(uint32_t word)
{
    return {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}

}  // namespace

TEST(GrammarReport, InfocomFixedReport)
{
    OpenStory open(InfocomFixed::build());
    // Verbs are numbered downwards from 255, in the order of their blocks. Each line is then
    // listed again under its action: action 5 is used by both "get" and "drop", so the second line
    // is indented below the first. Actions without a line keep the two trailing spaces that come
    // before the text.
    std::string expected =
        "\n    **** Parse tables ****\n\n"
        "  Verb entries = 2\n"
        "\n255. 2 entries, verb = \"get\", synonyms = \"take\"\n"
        "    [00 00 00 00 00 00 00 02] \"get\"\n"
        "    [02 00 f0 00 00 00 00 05] \"get OBJ on OBJ\"\n"
        "\n254. 1 entry, verb = \"drop\"\n"
        "    [01 f1 00 00 00 00 00 05] \"drop in OBJ\"\n"
        "\n    **** Verb action routines ****\n\n"
        "  Action table entries = 6\n\n"
        "action# pre-action-routine action-routine \"verb...\"\n\n"
        "  0.     0   200  \n"
        "  1.     0   202  \n"
        "  2.     0   204  \"get\"\n"
        "  3.     0   206  \n"
        "  4.     0   208  \n"
        "  5.   300   20a  \"get OBJ on OBJ\"\n"
        "                  \"drop in OBJ\"\n"
        "\n    **** Prepositions ****\n\n"
        "  Table entries = 2\n\n"
        "240. \"on\", synonyms = \"onto\"\n"
        "241. \"in\"\n";
    EXPECT_EQ(capture_output([] { report_grammar(false); }), expected);
}

TEST(GrammarReport, NoParseTables)
{
    StoryBuilder story(3, 0x800);
    story.set_serial("261222");
    story.set_text(0x3C, "6.21");
    story.set_word(header::dynamic_size, verb_table);
    story.finish();
    OpenStory open(story);
    // Not even the Inform version line in symbolic mode.
    EXPECT_EQ(capture_output([] { report_grammar(true); }),
              "\n    **** There are no parse tables ****\n\n  Verb entries = 0\n\n");
}

TEST(GrammarReport, InfocomLineWording)
{
    struct Case {
        ParserType type;
        std::vector<uint8_t> line;
        const char* expected;
    };
    // A fixed line has the object count, two preposition numbers and the action in its last byte;
    // numbers beyond the count are ignored, such as 0x7f in the second case. A variable line packs
    // both into one byte: the top two bits are the count and the low six the preposition number
    // less 0xc0. So 0x71 is one object with 0x31 + 0xc0 = 0xf1, "in". The second preposition, 0x30
    // in the fifth byte, is 0xf0, "on". An unknown number leaves its two spaces, and a count of 3
    // is reported in place of the line.
    const Case cases[] = {
        {ParserType::infocom_fixed, {0, 0, 0, 0, 0, 0, 0, 1}, "\"get\""},
        {ParserType::infocom_fixed, {1, 0xf1, 0x7f, 0, 0, 0, 0, 1}, "\"get in OBJ\""},
        {ParserType::infocom_fixed, {2, 0, 0xf0, 0, 0, 0, 0, 1}, "\"get OBJ on OBJ\""},
        {ParserType::infocom_fixed, {2, 0xf1, 0xf7, 0, 0, 0, 0, 1}, "\"get in OBJ  OBJ\""},
        {ParserType::infocom_fixed, {3, 0, 0, 0, 0, 0, 0, 1}, "Bad object count (3)"},
        {ParserType::infocom_variable, {0x00, 1}, "\"get\""},
        {ParserType::infocom_variable, {0x71, 1, 0, 0}, "\"get in OBJ\""},
        {ParserType::infocom_variable, {0x80, 1, 0, 0, 0x30, 0, 0}, "\"get OBJ on OBJ\""},
        {ParserType::infocom_variable, {0xC0, 1}, "Bad object count (3)"},
    };
    for (const Case& c : cases) {
        StoryBuilder story = InfocomFixed::build();
        story.set_bytes(0x600, c.line);
        OpenStory open(story, 0);
        EXPECT_EQ(capture_output([&] {
                      GrammarLayout layout{};
                      layout.parser_type = c.type;
                      layout.byte_preposition_numbers = true;
                      layout.preposition_table_start = InfocomFixed::preposition_table;
                      print_grammar_line(layout, 0x600, 0xff, 0, 0);
                  }),
                  c.expected);
    }
}

TEST(GrammarReport, VariableLinesLineUpAndUnusedNumbersPrintNoVerb)
{
    StoryBuilder story(3, 0x800);
    story.set_serial("840726");
    story.set_word(header::dynamic_size, verb_table);
    story.place_dictionary(dictionary, "", 7, {{"look", {0x41, 0xff}}});
    uint32_t end = place_blocks(story, {{{0x00, 0x01}, {0x40, 0x01, 0xaa, 0xbb}}, {{0x00, 0x01}}});
    // Actions 0 and 1 need two action and two pre-action words; the last 0 is an empty preposition
    // table.
    set_words(story, end, {0x100, 0x100, 0, 0, 0});
    story.finish();
    OpenStory open(story);
    GrammarLayout layout = measure_grammar();
    // The expected text holds only for this layout, so the test stops here if another one was
    // measured.
    ASSERT_EQ(layout.parser_type, ParserType::infocom_variable);
    // The bytes are padded as if each line had eight of them, three columns a byte, so that the
    // wording starts in one column: 2 bytes leave 6 * 3 spaces and 4 bytes leave 4 * 3. Verb 254
    // has no dictionary word and gets the no-verb text, without its leading space inside the
    // quoted line.
    EXPECT_EQ(capture_output([&] { report_parse_tables(layout, 0); }),
              std::string("\n    **** Parse tables ****\n\n"
                          "  Verb entries = 2\n"
                          "\n255. 2 entries, verb = \"look\"\n") +
                  "    [00 01] " + std::string(6 * 3, ' ') + "\"look\"\n" +
              "    [40 01 aa bb] " + std::string(4 * 3, ' ') + "\"look OBJ\"\n" +
              "\n254. 1 entry, verb =  no-verb\n" +
              "    [00 01] " + std::string(6 * 3, ' ') + "\"no-verb\"\n");
}

TEST(GrammarReport, Version6Records)
{
    // The records of the version 6 layout test: 0x500 "look" (alone: action 1, a one-object
    // table), 0x508 no verb's, 0x510 "take"/"get" (a two-object table).
    StoryBuilder story(6, 0x1000);
    story.set_serial("880101");
    story.set_word(header::object_table, 0x800);
    story.set_word(0x800 - 4, 0x700);
    story.set_word(0x800 - 2, 0x704);  // two actions
    story.place_dictionary(dictionary, "", 9,
                           {{"look", {0x05, 0x00, 0x01}},
                            {"take", {0x05, 0x10, 0x01}},
                            {"get", {0x05, 0x10, 0x01}},
                            {"in", {0x00, 0x00, 0x08}}});
    uint32_t in_word = entry(0, 9, 3);
    set_words(story, 0x500, {1, 0x1111, 0x600, 0});
    set_words(story, 0x510, {0, 0x2222, 0, 0x640});
    // The count is followed by entries of three words, the first the action and the second the
    // address of the preposition's dictionary word, or 0 for none. Two-object entries below have
    // five words, with the second preposition in the fourth.
    set_words(story, 0x600, {2, 0, 0, 0x0011, 1, static_cast<uint16_t>(in_word), 0x0022});
    set_words(story, 0x640, {1, 1, 0, 0x0033, static_cast<uint16_t>(in_word), 0x0044});
    // Two action words, then two pre-action words. Only action 1 has a pre-action routine.
    set_words(story, 0x700, {0x100, 0x101, 0, 0x180});
    // The offset 0x10 adds 0x10 * 8 = 0x80 to each routine: the word 0x100 becomes 0x100 * 4 +
    // 0x80 = 0x480, and 0x180 becomes 0x680.
    story.set_word(header::routines_offset, 0x10);
    story.finish();
    OpenStory open(story);
    std::string out = capture_output([] { report_grammar(false); });
    std::string expected =
        "\n    **** Parse tables ****\n\n"
        "  Verb entries = 3\n"
        "\n  0. @ $0500, verb = \"look\"\n"
        "    Main data\n"
        "    [0001 1111 0600 0000] \"look\"\n"
        "    One object entries:\n"
        "    [0000 0000 0011] \"look OBJ\"\n"
        "    [0001 " + [&] {
            char text[8];
            std::snprintf(text, sizeof text, "%04x", in_word);
            return std::string(text);
        }() + " 0022] \"look in OBJ\"\n"
        "\n  1. @ $0508, verb =  no-verb\n"
        "    Main data\n"
        "    [0000 0000 0000 0000] \"no-verb\"\n"
        "  2. @ $0510, verb = \"take\", synonyms = \"get\"\n"
        "    Main data\n"
        "    [0000 2222 0000 0640] \"take\"\n"
        "    Two object entries:\n"
        "    [0001 0000 0033 ";
    // Only the beginning is compared; the two-object entry is cut off before its preposition
    // address. The cross-references further down are searched for separately.
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    // Routine addresses add the routine offset (times 8), a word 0 stays 0.
    // Action 0: a one-object entry of 0x500, record 0x508 alone and record 0x510 alone.
    std::string indent(18, ' ');
    // Record 0x508 is all zeros and so counts as a record with action 0. That is why "no-verb"
    // appears among the lines of this action.
    EXPECT_NE(out.find("\n  0.     0   480  \"look OBJ\"\n" + indent + "\"no-verb\"\n" + indent + "\"take\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\n  1.   680   484  \"look\"\n" + indent + "\"look in OBJ\"\n" + indent +
                       "\"take OBJ in OBJ\"\n"),
              std::string::npos)
        << out;
    // No preposition list for version 6 layouts.
    EXPECT_EQ(out.find("Prepositions"), std::string::npos);
}

TEST(GrammarReport, Gv1Tokens)
{
    struct Case {
        std::vector<uint8_t> line;
        const char* expected;
    };
    // The count covers objects only; prepositions, from 0xB0 up, are printed but not counted, so
    // {2, 0, 0xB0, 0} runs over three tokens. The cases sit on the edges of the ranges: 9 to 15
    // and 0x70 to 0x7F are unknown, 0x10, 0x30 and 0x50 start the routine ranges with number 0,
    // and 0x80 starts the attributes, so 0xAF is attribute 0xAF - 0x80 = 47. 0xB7 is in no table
    // entry and leaves an empty name between two spaces.
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0x1A}, "\"push NOUN\""},
        {{0, 0, 0, 0, 0, 0, 0, 0x1A}, "\"push\""},
        {{2, 0, 0xB0, 0, 0, 0, 0, 1}, "\"push NOUN in NOUN\""},
        {{1, 0xB1, 0xAF, 0, 0, 0, 0, 1}, "\"push on ATTRIBUTE(47)\""},
        {{1, 0xB7, 8, 0, 0, 0, 0, 1}, "\"push  NUMBER\""},
        {{5, 1, 2, 3, 4, 5, 0, 1}, "\"push HELD MULTI MULTIHELD MULTIEXCEPT MULTIINSIDE\""},
        {{1, 6, 0, 0, 0, 0, 0, 1}, "\"push CREATURE\""},
        {{3, 7, 9, 15, 0, 0, 0, 1}, "\"push SPECIAL UNKNOWN UNKNOWN\""},
        {{3, 0x10, 0x2F, 0x30, 0, 0, 0, 1}, "\"push NOUN [parse 0] NOUN [parse 31] TEXT [parse 0]\""},
        {{3, 0x4F, 0x50, 0x6F, 0, 0, 0, 1}, "\"push TEXT [parse 31] SCOPE [parse 0] SCOPE [parse 31]\""},
        {{2, 0x70, 0x7F, 0, 0, 0, 0, 1}, "\"push UNKNOWN UNKNOWN\""},
        {{1, 0x80, 0, 0, 0, 0, 0, 1}, "\"push ATTRIBUTE(0)\""},
    };
    // The older Inform 5 type uses the same version 1 tokens, so both types must give the same
    // words.
    for (ParserType type : {ParserType::inform5, ParserType::inform_gv1})
        for (const Case& c : cases)
            EXPECT_EQ(line_words(inform_words_story(type), type, c.line), c.expected);
}

TEST(GrammarReport, Gv1LineOfPrepositionsReadsIntoTheNextLine)
{
    // Eight bytes after the count: the seventh and eighth are the action and the next line's
    // first byte, read as tokens because the count is not used up by prepositions.
    EXPECT_EQ(line_words(inform_words_story(ParserType::inform_gv1), ParserType::inform_gv1,
                         {1, 0xB0, 0xB1, 0xB0, 0xB1, 0xB0, 0xB1, 0xB0, 0x02}),
              "\"push in on in on in on in MULTI\"");
}

TEST(GrammarReport, Gv2Tokens)
{
    struct Case {
        std::vector<uint8_t> line;
        const char* expected;
    };
    // A version 2 line is an action word, tokens of one type byte and a data word, and 15 as the
    // end. The word 0x0405 is action 5 with the reverse bit 0x400, which adds REVERSE after the
    // closing quote. Type 0x22 is a preposition with an alternative to follow, and 0x12 one that
    // belongs to the word before it.
    std::vector<uint8_t> alternatives = {0x04, 0x05, 0x01, 0, 0};
    for (uint8_t b : {uint8_t(0x22), be(in)[0], be(in)[1], uint8_t(0x12), be(on)[0], be(on)[1], uint8_t(0x01),
                      uint8_t(0), uint8_t(0), uint8_t(15)})
        alternatives.push_back(b);
    // The second word has both bits, 0x32, but is followed by the end of the line. The slash may
    // stand only between two words, so none is printed after "on".
    std::vector<uint8_t> third = {0x00, 0x01, 0x01, 0, 0, 0x22};
    third.insert(third.end(), {be(in)[0], be(in)[1], 0x32, be(on)[0], be(on)[1], 15});
    // The low four bits of the type byte choose the wording: 1 for a basic token named by its data
    // word, 2 for a preposition, 3, 5 and 6 for routines and 4 for an attribute. Types such as 0,
    // 7 and 0x0e print UNKNOWN, and the reading still goes on three bytes further, so the tokens
    // after them stay in step.
    const Case cases[] = {
        {alternatives, "\"push noun in / on noun\" REVERSE"},
        {third, "\"push noun in / on\""},
        {{0x00, 0x01, 15}, "\"push\""},
        {{0x00, 0x01, 0x01, 0, 9, 0x01, 0, 10, 15}, "\"push topic UNKNOWN_ELEMENTARY\""},
        {{0x00, 0x01, 0x01, 0, 1, 0x01, 0, 2, 0x01, 0, 8, 15}, "\"push held multi number\""},
        {{0x00, 0x01, 0x83, 0x12, 0x34, 0x85, 0xab, 0xcd, 15}, "\"push noun = [parse $1234] scope = [parse $abcd]\""},
        {{0x00, 0x01, 0x86, 0x00, 0x42, 0x04, 0x00, 0x05, 15}, "\"push [parse $0042] ATTRIBUTE(5)\""},
        {{0x00, 0x01, 0x00, 0, 0, 0x07, 0, 0, 0x0e, 0, 0, 15}, "\"push UNKNOWN UNKNOWN UNKNOWN\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line_words(inform_words_story(ParserType::inform_gv2), ParserType::inform_gv2, c.line), c.expected);
}

TEST(GrammarReport, Gv2LineBytes)
{
    StoryBuilder story = inform_words_story(ParserType::inform_gv2);
    story.set_word(header::dynamic_size, verb_table);
    // The first block has 1 + 9 + 3 = 13 bytes, which is 1 mod 3 but not 1 mod 8, so the
    // measurement can only settle on version 2.
    uint32_t end = place_blocks(story, {{{0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 15}, {0x00, 0x02, 15}},
                                        {{0x00, 0x01, 15}}});
    set_words(story, end, {0x100, 0x100, 0x100, 0});
    story.finish();
    OpenStory open(story);
    GrammarLayout layout = measure_grammar();
    ASSERT_EQ(layout.parser_type, ParserType::inform_gv2);
    // Shorter lines are padded to the width of eight bytes here too. The 9-byte line is wider than
    // that, so its wording starts further right, and no byte of it is dropped.
    EXPECT_EQ(capture_output([&] { report_parse_tables(layout, 0); }),
              "\n    **** Parse tables ****\n\n"
              "  Verb entries = 2\n"
              "\n255. 2 entries, verb = \"push\"\n"
              "    [00 01 01 00 00 01 00 01 0f] \"push noun held\"\n"
              "    [00 02 0f]                \"push\"\n"
              "\n254. 1 entry, verb =  no-verb\n"
              "    [00 01 0f]                \"no-verb\"\n");
}

TEST(GrammarReport, AttributeNamesInTokens)
{
    StoryBuilder story = inform_words_story(ParserType::inform_gv1);
    // An attribute-names table whose entry 5 names the string at 0x700 (packed 0x1c0).
    story.set_word(0x800 + 2 * 5, 0x1c0);
    story.place_string(0x700, "worn");
    EXPECT_EQ(line_words(story, ParserType::inform_gv1, {1, 0x85, 0, 0, 0, 0, 0, 1}, 0x800),
              "\"push ATTRIBUTE(worn)\"");
    // The version 2 line can use the same story because the layout given to the printer is set by
    // hand, and attribute 5 must be named the same way in both forms.
    EXPECT_EQ(line_words(story, ParserType::inform_gv2, {0x00, 0x01, 0x04, 0x00, 0x05, 15}, 0x800),
              "\"push ATTRIBUTE(worn)\"");
}

TEST(GrammarReport, ParsingRoutineCrossReferencesOfGrammarVersion1)
{
    StoryBuilder story = inform_words_story(ParserType::inform_gv1);
    story.set_word(header::dynamic_size, verb_table);
    // The first block is 25 bytes long, a size that fits both versions; none of its tokens is
    // invalid in version 1, so version 1 is chosen.
    uint32_t end = place_blocks(story, {{{1, 0x10, 0, 0, 0, 0, 0, 0},       // noun, routine 0
                                         {2, 0x31, 0xB0, 0x50, 0, 0, 0, 1},  // text 1, in, scope 0
                                         {1, 0, 0, 0, 0, 0, 0, 1}},
                                        {{0, 0, 0, 0, 0, 0, 0, 2}}});
    // Three action routines for actions 0 to 2, two parsing routines, then the preposition table
    // with its count of 2. The measured layout uses this table and not the one at 0x500.
    set_words(story, end, {0x100, 0x101, 0x102, 0x180, 0x181, 2, in, 0xb0, on, 0xb1});
    story.finish();
    OpenStory open(story);
    GrammarLayout layout = measure_grammar();
    ASSERT_EQ(layout.parser_type, ParserType::inform_gv1);
    EXPECT_EQ(layout.parsing_routine_count, 2u);
    std::string out = capture_output([&] { report_routine_lists(layout, 0, 0); });
    // Parsing routines are shared by number whatever the kind of token: the noun token 0x10 and
    // the scope token 0x50 both mean routine 0, so two lines are listed there. The line with two
    // routines appears once under each of them. Since there is no pre-action table in this layout,
    // that column is missing.
    EXPECT_EQ(out,
              "\n    **** Verb action routines ****\n\n"
              "  Action table entries = 3\n\n"
              "action# action-routine \"verb...\"\n\n"
              "  0.   400  \"push NOUN [parse 0]\"\n"
              "  1.   404  \"push TEXT [parse 1] in SCOPE [parse 0]\"\n"
              "            \"push NOUN\"\n"
              "  2.   408  \"no-verb\"\n"
              "\n    **** Parsing routines ****\n\n"
              "  Number of parsing routines = 2\n\n"
              "parse# parsing-routine \"verb...\"\n\n"
              "  0.   600  \"push NOUN [parse 0]\"\n"
              "            \"push TEXT [parse 1] in SCOPE [parse 0]\"\n"
              "  1.   604  \"push TEXT [parse 1] in SCOPE [parse 0]\"\n");
}

TEST(GrammarReport, ParsingRoutineCrossReferencesOfGrammarVersion2)
{
    // Routine 0x1008 packs to 0x402 in version 5.
    StoryBuilder story = inform_words_story(ParserType::inform_gv2);
    story.set_word(header::dynamic_size, verb_table);
    // Version 2 tokens hold the packed routine address itself, so there is no routine table to
    // number them by. The type byte must be 0x83, 0x85 or 0x86 for a line to count as using the
    // routine; 0x06 is worded as a routine but is not one in the cross-references.
    uint32_t end = place_blocks(story, {{{0x00, 0x00, 0x83, 0x04, 0x02, 15},
                                         {0x00, 0x01, 0x01, 0x00, 0x00, 0x86, 0x04, 0x03, 15},
                                         {0x00, 0x01, 0x06, 0x04, 0x02, 15}},  // not a routine token
                                        {{0x00, 0x00, 0x85, 0x04, 0x02, 15}}});
    set_words(story, end, {0x100, 0x100, 0});
    story.finish();
    OpenStory open(story, 0);
    GrammarLayout layout = measure_grammar();
    ASSERT_EQ(layout.parser_type, ParserType::inform_gv2);
    // The queries take real addresses while the tokens hold packed ones: 0x1008 / 4 = 0x402 and
    // 0x100C / 4 = 0x403 occur in the lines, 0x404 does not.
    EXPECT_TRUE(uses_parsing_routine(layout, 0x1008));
    EXPECT_TRUE(uses_parsing_routine(layout, 0x100C));
    EXPECT_FALSE(uses_parsing_routine(layout, 0x1010));
    auto lines_for = [&](uint32_t routine) {
        return capture_output([&] {
            list_lines_for_parsing_routine(layout, routine, 0);
        });
    };
    EXPECT_EQ(lines_for(0x1008), "\"push noun = [parse $0402]\"\n\"no-verb scope = [parse $0402]\"\n");
    // A list without lines still ends the current output line, for a routine as well as for an
    // action.
    EXPECT_EQ(lines_for(0x1010), "\n");
    EXPECT_EQ(capture_output([&] {
                  list_lines_for_action(layout, 1, 0);
              }),
              "\"push noun [parse $0403]\"\n\"push [parse $0402]\"\n");
    EXPECT_EQ(capture_output([&] {
                  list_lines_for_action(layout, 7, 0);
              }),
              "\n");
}

TEST(GrammarReport, SymbolicReportNamesActions)
{
    // An Inform 6.21 story: one object whose property table ends at the class numbers,
    // then property names (count 1), 48 attribute names, and action names.
    StoryBuilder story = inform_words_story(ParserType::inform_gv2);
    story.set_word(header::dynamic_size, verb_table);
    std::vector<ObjectSpec> objects(1);
    // The property table follows 63 default words and one 14-byte object entry: 126 + 14 = 140 =
    // 112 + 14 * 2. Its two zero bytes, an empty name and the end of the properties, fix where the
    // name tables begin, so a change to the object moves all the addresses below.
    story.place_objects(0x100, {}, objects, 0x100 + 112 + 14 * 2);
    uint32_t property_end = 0x100 + 112 + 14 * 2 + 1;  // length byte 0, size byte 0
    uint32_t names = property_end + 1;
    story.set_word(names, 0);               // class numbers: just the ending 0
    // With a count of 1 no name words follow, so the attribute names start right after the count.
    story.set_word(names + 2, 1);           // property names: count 1
    uint32_t attributes = names + 4;
    // The 48 attribute names take 96 bytes. They are left at zero, since this test only looks at
    // action names.
    uint32_t actions = attributes + 96;
    story.set_word(actions, 0x1c0);         // action 0 is named
    story.place_string(0x700, "Push");
    uint32_t end = place_blocks(story, {{{0x00, 0x00, 15}}, {{0x00, 0x01, 15}}});
    set_words(story, end, {0x100, 0x100, 0});
    story.finish();
    OpenStory open(story);
    std::string out = capture_output([] { report_grammar(true); });
    EXPECT_EQ(out.substr(0, 19), "Inform Version: 621");
    EXPECT_NE(out.find("Inform Version: 621\n\n    **** Parse tables ****\n\n"), std::string::npos);
    // The name stands on the routine's line, and the grammar lines begin below it. Action 1 has a
    // zero name word, which gives empty brackets and does not leave the name out.
    EXPECT_NE(out.find("\n  0.   400  <Push>\n            \"push\"\n  1.   400  <>\n            \"no-verb\"\n"),
              std::string::npos)
        << out;
}
