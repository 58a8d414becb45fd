/*
 * Places dictionaries with known words and data bytes in crafted stories and compares the report's
 * text with the expected listing, including padding, addresses and flag names. The helper
 * dictionary_report opens the story, marks the word ends and prints, in that order, and the
 * measuring test calls measure_dictionary directly. The expected addresses follow from the layout:
 * a separator count, the separators, the entry length, a two-byte word count, then the entries.
 */
#include <gtest/gtest.h>

#include "dictionary_report.h"
#include "story_file.h"
#include "story_session.h"
#include "zreport_main.h"

namespace {

// All stories here put the dictionary at this address, and the expected entry addresses are worked
// out from it.
constexpr uint32_t dictionary = 0x300;

// Returns what the report prints for the story. Zero columns asks for the version's default
// number. The story stays open until the text has been captured, as both calls work on the open
// story.
std::string dictionary_report(const StoryBuilder& story, int columns)
{
    OpenStory open(story);
    return capture_output([&] {
        mark_dictionary_word_ends();
        report_dictionary(columns);
    });
}

// Prints at least two digits, so data byte 0x08 gives "08", while an address such as 0x305 gives
// "305".
std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

}  // namespace

TEST(DictionaryReport, MeasureCoversHeaderAndEntries)
{
    StoryBuilder story(5, 0x800);
    story.place_dictionary(dictionary, ".,\"", 9, {{"one", {}}, {"two", {}}, {"six", {}}});
    story.finish();
    OpenStory open(story);
    DictionaryLayout layout = measure_dictionary();
    EXPECT_EQ(layout.dictionary_start, dictionary);
    EXPECT_EQ(layout.dictionary_entry_count, 3u);
    // The end is inclusive: 1 + 3 + 1 + 2 bytes of header and 27 of entries make 34 bytes, 0x300
    // to 0x321.
    EXPECT_EQ(layout.dictionary_end, dictionary + 1 + 3 + 1 + 2 + 3 * 9 - 1);
}

TEST(DictionaryReport, DefaultColumnsPadWordsToTheEntryLength)
{
    StoryBuilder story(3, 0x800);
    story.place_dictionary(dictionary, ".,", 7,
                           {{"a", {}}, {"bb", {}}, {"ccc", {}}, {"dddd", {}}, {"eeeee", {}}, {"ffffff", {}}});
    story.finish();
    // Version 3 defaults to five words a line, so the sixth starts a new one. Words are padded to
    // the entry length plus one, here eight columns, even at the end of a line.
    EXPECT_EQ(dictionary_report(story, 0),
              "\n    **** Dictionary ****\n\n"
              "  Word separators = \".,\"\n"
              "  Word count = 6, word size = 7\n"
              "\n[   1] a       [   2] bb      [   3] ccc     [   4] dddd    [   5] eeeee   "
              "\n[   6] ffffff  \n");
}

TEST(DictionaryReport, ColumnsGiven)
{
    StoryBuilder story(5, 0x800);
    story.place_dictionary(dictionary, "", 9, {{"a", {}}, {"b", {}}, {"c", {}}, {"d", {}}, {"e", {}}});
    story.finish();
    // Version 5 defaults to four a line; two columns given.
    EXPECT_EQ(dictionary_report(story, 0),
              "\n    **** Dictionary ****\n\n  Word separators = \"\"\n  Word count = 5, word size = 9\n"
              "\n[   1] a         [   2] b         [   3] c         [   4] d         "
              "\n[   5] e         \n");
    // The column count changes only where lines break; the padding still follows the entry length
    // of 9.
    EXPECT_EQ(dictionary_report(story, 2),
              "\n    **** Dictionary ****\n\n  Word separators = \"\"\n  Word count = 5, word size = 9\n"
              "\n[   1] a         [   2] b         \n[   3] c         [   4] d         \n[   5] e         \n");
}

TEST(DictionaryReport, OneColumnShowsAddressDataAndFlagNames)
{
    struct Case {
        const char* serial;
        int version;
        uint8_t flags;
        const char* names;
    };
    // The serial selects the set of flag names: 0x40 is a verb under "840726" but has no name
    // under "261222", where 0x01 is the verb. In the first set 0x62 is 0x40 + 0x20 + 0x02 and
    // prints the adjective and the verb, as the low two bits have no name. Version 6 prints no
    // names.
    const Case cases[] = {
        {"840726", 5, 0x41, " <verb>"},
        {"840726", 5, 0x62, " <adj> <verb>"},
        {"840726", 5, 0x08, " <prep>"},
        {"840726", 5, 0xF3, " <dir> <adj> <verb> <noun>"},
        {"840726", 5, 0x84, " <noun> <special>"},
        {"840726", 5, 0x1A, " <dir> <prep>"},
        {"840726", 3, 0x41, " <verb>"},
        {"840726", 6, 0x41, ""},
        {"261222", 5, 0x81, " <noun> <verb>"},
        {"261222", 5, 0x8F, " <noun> <prep> <plural> <meta> <verb>"},
        {"261222", 5, 0x70, ""},
    };
    for (const Case& c : cases) {
        StoryBuilder story(c.version, 0x800);
        story.set_serial(c.serial);
        int length = c.version <= 3 ? 7 : 9;
        story.place_dictionary(dictionary, ".", length, {{"take", {c.flags, 0xff}}});
        story.finish();
        // One byte each for the separator count, the separator and the entry length, and two for
        // the word count, put the first entry at 0x305.
        uint32_t entry = dictionary + 1 + 1 + 1 + 2;
        std::string padding(static_cast<size_t>(length - 4 + 1), ' ');
        // Both versions leave three data bytes: 7 less 4 bytes of text, or 9 less 6. Only two are
        // given, and the third is zero.
        std::string data = c.version <= 3 ? hex(c.flags) + " ff 00" : hex(c.flags) + " ff 00";
        EXPECT_EQ(dictionary_report(story, 1),
                  "\n    **** Dictionary ****\n\n  Word separators = \".\"\n  Word count = 1, word size = " +
                      std::to_string(length) + "\n\n[   1] @ $" + hex(entry) + " take" + padding + "[" + data +
                      "]" + c.names + "\n")
            << c.serial << " " << c.version << " " << int(c.flags);
    }
}

TEST(DictionaryReport, WordsLongerThanTheEntryGetNoPadding)
{
    // A version 3 text of six letters in a 4-byte entry of length 4: k = 6 > L.
    StoryBuilder story(3, 0x800);
    story.place_dictionary(dictionary, "", 4, {{"abcdef", {}}, {"x", {}}});
    story.finish();
    // The flag byte is the one after the text, here the next entry's first byte.
    std::string out = dictionary_report(story, 1);
    // With no separators the header is four bytes, so the entries are at 0x304 and 0x308. A length
    // of 4 leaves no data bytes, hence the empty brackets.
    EXPECT_NE(out.find("\n[   1] @ $" + hex(dictionary + 4) + " abcdef[]"), std::string::npos) << out;
    EXPECT_NE(out.find("\n[   2] @ $" + hex(dictionary + 8) + " x    []"), std::string::npos) << out;
}

// A dictionary in high memory gets no end bits, and a damaged one may overlap its entries:
// each word still shows only its own text bytes, without abbreviations.
TEST(DictionaryReport, WordsWithoutEndBitOrWithAbbreviationCodesShowOnlyTheirTextBytes)
{
    StoryBuilder story(3, 0x800);
    story.set_resident_size(0x200);
    story.place_abbreviations(0x40, 0x100, {"the "});
    // Entry length 0: both entries are the same bytes, "abcdef" without an end bit, then
    // more text that is not part of the word.
    story.set_word(header::dictionary, dictionary);
    story.set_byte(dictionary, 0);
    story.set_byte(dictionary + 1, 0);
    story.set_word(dictionary + 2, 2);
    // Nine z-characters fill three words, but a version 3 word owns only the first two. These hold
    // 6 to 11, "abcdef"; the "ghi" from the third must not be printed.
    story.place_zchars(dictionary + 4, {6, 7, 8, 9, 10, 11, 12, 13, 14}, true);
    // An abbreviation code within a word's text prints nothing.
    StoryBuilder abbreviated(3, 0x800);
    abbreviated.place_abbreviations(0x40, 0x100, {"the "});
    abbreviated.place_dictionary(dictionary, "", 7, {{"ab", {}}});
    // Decodes as a, then the abbreviation code 1 with its index 0, then b and two pads. The index
    // has to be swallowed with the code, since a 0 on its own would print a space.
    abbreviated.place_zchars(dictionary + 4, {6, 1, 0, 7, 5, 5}, true);
    story.finish();
    abbreviated.finish();
    EXPECT_EQ(dictionary_report(story, 0),
              "\n    **** Dictionary ****\n\n  Word separators = \"\"\n  Word count = 2, word size = 0\n"
              "\n[   1] abcdef[   2] abcdef\n");
    EXPECT_EQ(dictionary_report(abbreviated, 0),
              "\n    **** Dictionary ****\n\n  Word separators = \"\"\n  Word count = 1, word size = 7\n"
              "\n[   1] ab      \n");
}
