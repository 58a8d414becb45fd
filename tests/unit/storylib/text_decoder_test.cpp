#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output_formatter.h"
#include "print_format.h"
#include "story_builder.h"
#include "story_file.h"
#include "story_session.h"
#include "text_decoder.h"

namespace {

constexpr uint32_t text_at = 0x200;

struct Decoded {
    std::string text;
    int count;
    uint32_t end;
};

Decoded decode_at(uint32_t address)
{
    Decoded d{};
    d.text = capture_output([&] {
        uint32_t a = address;
        d.count = decode_zstring(a);
        emit<"\n">();
        d.end = a;
    });
    d.text.pop_back();
    return d;
}

// Decodes raw Z-characters (end bit on the last word) in a story of the version.
Decoded decode_codes(int version, const std::vector<uint8_t>& codes, bool inform = false)
{
    StoryBuilder b(version, 0x400);
    b.place_zchars(text_at, codes);
    OpenStory open(b);
    inform_syntax = inform;
    return decode_at(text_at);
}

struct CodeCase {
    const char* name;
    int version;
    std::vector<uint8_t> codes;
    std::string text;
    int count;
};

TEST(TextDecoder, CodesOfEachVersion)
{
    const CodeCase cases[] = {
        {"letters", 3, {13, 10, 17, 17, 20}, "hello", 5},
        {"shift codes 5 alone print nothing", 3, {5, 5, 5}, "", 0},
        {"v3 shift survives a space", 3, {5, 0, 6, 3, 1}, " a", 2},
        {"v3 shift to A1 for one character", 3, {4, 6, 6}, "Aa", 2},
        {"v3 A2 row", 3, {5, 8, 5, 29, 5, 31}, "0:)", 3},
        {"v3 A2 code 7 is a newline, not counted", 3, {6, 5, 7, 6}, "a\na", 2},
        {"v5 A2 code 7 is a newline", 5, {5, 7}, "\n", 0},
        {"v1 code 1 is a counted newline", 1, {6, 1, 6}, "a\na", 3},
        {"v1 A2 row has no newline", 1, {3, 7, 3, 8, 3, 27}, "01<", 3},
        {"v2 A2 row", 2, {3, 8, 3, 28}, "0-", 2},
        {"v2 single shift up then down", 2, {2, 6, 3, 8, 6}, "A0a", 3},
        {"v2 shift lock to A1 stays", 2, {4, 6, 7, 0, 8}, "AB C", 4},
        {"v1 shift lock twice reaches A2", 1, {4, 4, 8, 9}, "12", 2},
        {"v2 shift lock from A1 down to A0", 2, {4, 6, 5, 6}, "Aa", 2},
        {"v2 single shift from locked A1", 2, {4, 2, 8, 3, 6, 6}, "0aA", 3},
        {"10-bit escape", 5, {5, 6, 2, 0, 6}, "@a", 2},
        {"10-bit value keeps its low 8 bits", 3, {5, 6, 10, 1}, "A", 1},
        {"10-bit zero prints nothing but counts", 3, {5, 6, 0, 0, 6}, "a", 2},
        {"10-bit extra character counts one", 3, {5, 6, 4, 27}, "ae", 1},
        {"escape cut off by the end is dropped", 3, {6, 5, 6}, "a", 1},
    };
    for (const CodeCase& c : cases) {
        Decoded d = decode_codes(c.version, c.codes);
        EXPECT_EQ(d.text, c.text) << c.name;
        EXPECT_EQ(d.count, c.count) << c.name;
    }
}

TEST(TextDecoder, InformSyntaxNewlinesAndQuotes)
{
    Decoded v5 = decode_codes(5, {5, 7, 5, 25}, true);
    EXPECT_EQ(v5.text, "^~");
    EXPECT_EQ(v5.count, 1);
    Decoded v1 = decode_codes(1, {1}, true);
    EXPECT_EQ(v1.text, "^");
    EXPECT_EQ(v1.count, 1);
    Decoded plain = decode_codes(5, {5, 25});
    EXPECT_EQ(plain.text, "\"");
}

TEST(TextDecoder, AddressEndsPastTheLastWord)
{
    StoryBuilder b(3, 0x400);
    uint32_t end = b.place_string(text_at, "seven letters");
    OpenStory open(b);
    Decoded d = decode_at(text_at);
    EXPECT_EQ(d.text, "seven letters");
    EXPECT_EQ(d.count, 13);
    EXPECT_EQ(d.end, end);
}

TEST(TextDecoder, BuilderTextRoundTripsInEveryVersion)
{
    const std::string text = "The Lamp, 42 (\"lit\")!\nNext_line #3";
    for (int version = 1; version <= 8; ++version) {
        StoryBuilder b(version, 0x400);
        b.place_string(text_at, text);
        OpenStory open(b);
        Decoded d = decode_at(text_at);
        EXPECT_EQ(d.text, text) << "version " << version;
        int newline_counts = version == 1 ? 1 : 0;
        EXPECT_EQ(d.count, static_cast<int>(text.size()) - 1 + newline_counts) << "version " << version;
    }
}

TEST(TextDecoder, AbbreviationsOfVersionsThreeAndLater)
{
    StoryBuilder b(5, 0x800);
    std::vector<std::string> texts(96);
    texts[0] = "zero ";
    texts[33] = "bank two ";
    texts[95] = "last";
    b.place_abbreviations(0x40, 0x100, texts);
    // Entry 0 (bank 1, z 0), entry 33 (bank 2, z 1), entry 95 (bank 3, z 31); a shift
    // before an abbreviation is spent by it.
    b.place_zchars(0x400, {1, 0, 2, 1, 4, 3, 31, 6});
    OpenStory open(b);
    Decoded d = decode_at(0x400);
    EXPECT_EQ(d.text, "zero bank two lasta");
    EXPECT_EQ(d.count, 19);
}

TEST(TextDecoder, VersionTwoHasOneBankAndShiftsOnTwoAndThree)
{
    StoryBuilder b(2, 0x800);
    std::vector<std::string> texts(32);
    texts[7] = "seven";
    b.place_abbreviations(0x40, 0x100, texts);
    b.place_zchars(0x400, {1, 7, 2, 6, 3, 8});
    OpenStory open(b);
    Decoded d = decode_at(0x400);
    EXPECT_EQ(d.text, "sevenA0");
    EXPECT_EQ(d.count, 7);
}

TEST(TextDecoder, NestedAbbreviationsExpandAndSelfReferenceEnds)
{
    StoryBuilder b(3, 0x800);
    b.place_abbreviations(0x40, 0x100, {"in", "", ""});
    // Entry 1 holds "<entry 0>ner"; entry 2 refers to itself.
    std::vector<uint8_t> inner = {1, 0};
    for (uint8_t z : b.zchars("ner"))
        inner.push_back(z);
    b.set_word(0x42, 0x180 / 2);
    b.place_zchars(0x180, inner);
    b.set_word(0x44, 0x1A0 / 2);
    b.place_zchars(0x1A0, {1, 2, 6});
    b.place_zchars(0x400, {1, 1, 0, 1, 2});
    OpenStory open(b);
    Decoded d = decode_at(0x400);
    // The self-reference is expanded to the depth limit and then dropped.
    std::string expected = "inner " + std::string(max_abbreviation_depth, 'a');
    EXPECT_EQ(d.text, expected);
    EXPECT_EQ(d.count, static_cast<int>(expected.size()));
}

TEST(TextDecoder, CustomAlphabet)
{
    StoryBuilder b(5, 0x800);
    b.place_alphabet(0x300, "zyxwvutsrqponmlkjihgfedcba", "ZYXWVUTSRQPONMLKJIHGFEDCBA",
                     "  9876543210.,!?_#'\"/\\-:()");
    b.place_zchars(0x400, {6, 4, 6, 5, 8, 5, 7});
    OpenStory open(b);
    Decoded d = decode_at(0x400);
    EXPECT_EQ(d.text, "zZ9\n");
    EXPECT_EQ(d.count, 3);
}

// Characters of a custom alphabet that are no plain text go to the formatter one by one,
// in order between the plain ones: character 0 prints nothing while wrapping, a tab is a
// space, an extra character is named.
TEST(TextDecoder, CustomAlphabetCharactersOutsidePlainText)
{
    StoryBuilder b(5, 0x800);
    b.place_alphabet(0x300, std::string_view("a\0\t\x9b" "efghijklmnopqrstuvwxyz", 26),
                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "  0123456789.,!?_#'\"/\\-:()");
    // a, character 0, a, tab, shift, A1 "A", extra character, A2 "0", a
    b.place_zchars(0x400, {6, 7, 6, 8, 4, 6, 9, 5, 8, 6});
    OpenStory open(b);
    Decoded d = decode_at(0x400);
    EXPECT_EQ(d.text, "aa Aae0a");
    EXPECT_EQ(d.count, 8);
}

// Long strings reach the formatter in several runs; none of the text is lost or moved
// where one run ends and the next begins.
TEST(TextDecoder, LongStringsComeOutWhole)
{
    std::string text;
    for (int i = 0; text.size() < 1000; ++i)
        text += "Line " + std::to_string(i) + ": the Quick (brown) fox, 42 times!\n";
    for (int version : {1, 2, 3, 5}) {
        StoryBuilder b(version, 0x2000);
        b.place_string(text_at, text);
        OpenStory open(b);
        Decoded d = decode_at(text_at);
        EXPECT_EQ(d.text, text) << "version " << version;
        // Only version 1 counts its line feeds.
        const int line_feeds = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        EXPECT_EQ(d.count, static_cast<int>(text.size()) - (version >= 2 ? line_feeds : 0)) << "version " << version;
    }
}

TEST(TextDecoder, CustomAlphabetQuotesBecomeTildesInInformSyntax)
{
    StoryBuilder b(5, 0x800);
    b.place_alphabet(0x300, "\"bcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                     "  0123456789.,!?_#'\"/\\-:()");
    b.place_zchars(0x400, {6, 5, 25});
    OpenStory open(b);
    inform_syntax = true;
    EXPECT_EQ(decode_at(0x400).text, "~~");
}

TEST(TextDecoder, AlphabetIsPerStory)
{
    StoryBuilder custom(5, 0x800);
    custom.place_alphabet(0x300, "zyxwvutsrqponmlkjihgfedcba", "ZYXWVUTSRQPONMLKJIHGFEDCBA",
                          "  9876543210.,!?_#'\"/\\-:()");
    custom.place_zchars(0x400, {6});
    {
        OpenStory open(custom);
        EXPECT_EQ(decode_at(0x400).text, "z");
    }
    StoryBuilder plain(5, 0x800);
    plain.place_zchars(0x400, {6});
    OpenStory open(plain);
    EXPECT_EQ(decode_at(0x400).text, "a");
}

TEST(TextDecoder, CustomAlphabetBeyondTheResidentPartIsReadSafely)
{
    StoryBuilder b(5, 0x1000);
    b.set_resident_size(0x200);
    b.place_alphabet(0xE00, "zyxwvutsrqponmlkjihgfedcba", "ZYXWVUTSRQPONMLKJIHGFEDCBA",
                     "  9876543210.,!?_#'\"/\\-:()");
    b.place_zchars(0x100, {6});
    b.finish();
    OpenStory open(b);
    EXPECT_EQ(decode_at(0x100).text, "z");
}

TEST(TextDecoder, StringWithoutEndBitStopsAtTheEndOfTheStory)
{
    StoryBuilder b(3, 0x800);
    b.set_resident_size(0x400);
    for (uint32_t a = 0x600; a < 0x800; a += 2)
        b.set_word(a, 0x18C6);  // "aaa", no end bit
    b.finish();
    OpenStory open(b);
    FatalResult r = capture_run([] {
        uint32_t a = 0x600;
        decode_zstring(a);
    });
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.err, "\nFatal: game file read error\n");
    // 768 letters: only the nine complete lines reached standard output.
    std::string lines;
    for (int i = 0; i < 9; ++i)
        lines += std::string(79, 'a') + "\n";
    EXPECT_EQ(r.out, lines);
}

} // namespace

namespace {

// Width 0: the decoded text comes out without line breaks.
TEST(TextDecoder, AbbreviationExpansionStopsAtItsCharacterLimit)
{
    StoryBuilder b(3, 0x1000);
    b.place_abbreviations(0x40, 0x100, {"x", "", ""});
    // Entry 0: 300 letters; entry 1: four references to entry 0 (nested).
    b.place_string(0x200, std::string(300, 'a'));
    b.set_word(0x40, 0x200 / 2);
    b.set_word(0x42, 0x400 / 2);
    b.place_zchars(0x400, {1, 0, 1, 0, 1, 0, 1, 0});
    // The string: "b", entry 0, "c", entry 1, "d".
    b.place_zchars(0x600, {7, 1, 0, 8, 1, 1, 9});
    OpenStory open(b, 0);
    Decoded d = decode_at(0x600);
    const std::string limited(max_abbreviation_characters, 'a');
    EXPECT_EQ(d.text, "b" + limited + "c" + limited + "d");
    EXPECT_EQ(d.count, 3 + 2 * max_abbreviation_characters);
    EXPECT_EQ(d.end, 0x600u + 6);
}

struct DictionaryWordCase {
    int version;
    std::vector<uint8_t> codes;  // packed without an end bit unless the case says so
    bool end_bit;
    std::string text;
    uint32_t words_read;
};

// An abbreviation prints the same each time, in every string and however often one
// string uses it: plain text, an extra character, a nested abbreviation, one cut at the
// limit, and expansions that fill the formatter's run past its end.
TEST(TextDecoder, AbbreviationsPrintTheSameEachTimeTheyAreUsed)
{
    StoryBuilder b(3, 0x2000);
    b.place_abbreviations(0x40, 0x100, {"the ", "", "", ""});
    std::vector<uint8_t> extra = b.zchars("b");
    for (uint8_t z : {5, 6, 4, 27})
        extra.push_back(z);
    for (uint8_t z : b.zchars("c"))
        extra.push_back(z);
    b.set_word(0x42, 0x200 / 2);
    b.place_zchars(0x200, extra);
    std::vector<uint8_t> nested = {1, 0};
    for (uint8_t z : b.zchars("end"))
        nested.push_back(z);
    b.set_word(0x44, 0x240 / 2);
    b.place_zchars(0x240, nested);
    b.set_word(0x46, 0x280 / 2);
    b.place_string(0x280, std::string(300, 'a'));
    std::vector<uint8_t> codes;
    for (uint8_t entry : {0, 0, 0, 1, 1, 2, 2, 3, 3, 0})
        for (uint8_t z : {uint8_t{1}, entry})
            codes.push_back(z);
    b.place_zchars(0x600, codes);
    b.place_zchars(0x800, codes);
    OpenStory open(b, 0);  // unwrapped: the extra character goes out as it is
    const std::string limited(max_abbreviation_characters, 'a');
    const std::string expected = "the the the b\x9b" "cb\x9b" "cthe endthe end" + limited + limited + "the ";
    for (uint32_t address : {0x600u, 0x800u, 0x600u}) {
        Decoded d = decode_at(address);
        EXPECT_EQ(d.text, expected) << std::hex << address;
        EXPECT_EQ(d.count, 4 * 4 + 2 * 3 + 2 * 7 + 2 * max_abbreviation_characters) << std::hex << address;
    }
}

TEST(TextDecoder, AbbreviationsArePerStory)
{
    for (const char* text : {"one", "two"}) {
        StoryBuilder b(5, 0x800);
        b.place_abbreviations(0x40, 0x100, {text});
        b.place_zchars(0x400, {1, 0, 1, 0});
        OpenStory open(b);
        EXPECT_EQ(decode_at(0x400).text, std::string(text) + text);
    }
}

TEST(TextDecoder, DictionaryWordsReadOnlyTheirTextBytesAndExpandNoAbbreviation)
{
    const DictionaryWordCase cases[] = {
        // Text without an end bit stops after its 4 or 6 bytes.
        {3, {6, 7, 8, 9, 10, 11, 12, 13, 14}, false, "abcdef", 2},
        {5, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, false, "abcdefghi", 3},
        // An end bit earlier ends it there, as in any string.
        {5, {6, 7, 8}, true, "abc", 1},
        // An abbreviation code and its entry print nothing.
        {3, {6, 1, 0, 7, 8, 9}, true, "abcd", 2},
    };
    for (const DictionaryWordCase& c : cases) {
        StoryBuilder b(c.version, 0x800);
        b.place_abbreviations(0x40, 0x100, {"the ", "lamp"});
        b.place_zchars(0x300, c.codes, c.end_bit);
        OpenStory open(b, 0);
        uint32_t address = 0x300;
        int count = 0;
        std::string text = capture_output([&] { count = decode_dictionary_word(address, c.version <= 3 ? 4 : 6); });
        EXPECT_EQ(text, c.text) << c.version;
        EXPECT_EQ(count, static_cast<int>(c.text.size()));
        EXPECT_EQ(address, 0x300 + 2 * c.words_read);
    }
}

}  // namespace

namespace {

// An abbreviation a string used before prints its whole expansion at once: in every
// position relative to the end of the formatter's run (a string of a thousand uses),
// up to the longest expansion kept that way and past it (15, 16 and 17 letters).
TEST(TextDecoder, KnownAbbreviationsComeOutWholeAtEveryOffset)
{
    StoryBuilder b(5, 0x4000);
    const std::vector<std::string> texts = {std::string(15, 'x'), std::string(16, 'y'), std::string(17, 'z'), "Q"};
    b.place_abbreviations(0x40, 0x100, texts);
    std::vector<uint8_t> codes;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        const uint8_t entry = static_cast<uint8_t>(i % 7 % 4);
        codes.insert(codes.end(), {1, entry});
        expected += texts[entry];
        if (i % 5 == 0) {
            codes.push_back(6);
            expected += 'a';
        }
    }
    b.place_zchars(0x1000, codes);
    OpenStory open(b, 0);
    for (int pass = 0; pass < 2; ++pass) {
        Decoded d = decode_at(0x1000);
        EXPECT_EQ(d.text, expected) << pass;
        EXPECT_EQ(d.count, static_cast<int>(expected.size())) << pass;
    }
}

// Once a string has used an abbreviation, an expansion that reaches it again still
// follows its own rules: a code nested too deep prints nothing, the character limit
// cuts it, and a dictionary word expands none.
TEST(TextDecoder, KnownAbbreviationsKeepTheRulesOfExpansionsAndDictionaryWords)
{
    StoryBuilder b(3, 0x2000);
    b.place_abbreviations(0x40, 0x100, {"in", "", "", ""});
    // Entry 1: entry 2, then "x"; entry 2: entry 0, then "y" (entry 0 is two deep there).
    std::vector<uint8_t> one = {1, 2};
    for (uint8_t z : b.zchars("x"))
        one.push_back(z);
    b.set_word(0x42, 0x200 / 2);
    b.place_zchars(0x200, one);
    std::vector<uint8_t> two = {1, 0};
    for (uint8_t z : b.zchars("y"))
        two.push_back(z);
    b.set_word(0x44, 0x240 / 2);
    b.place_zchars(0x240, two);
    // Entry 3: 255 letters, then entry 0, of which one letter fits.
    std::vector<uint8_t> three = b.zchars(std::string(max_abbreviation_characters - 1, 'a'));
    three.insert(three.end(), {1, 0});
    b.set_word(0x46, 0x400 / 2);
    b.place_zchars(0x400, three);
    b.place_zchars(0x800, {1, 0});
    b.place_zchars(0x810, {1, 1});
    b.place_zchars(0x820, {1, 3});
    b.place_zchars(0x830, {6, 1, 0, 7}, false);
    OpenStory open(b, 0);
    EXPECT_EQ(decode_at(0x800).text, "in");
    Decoded nested = decode_at(0x810);
    EXPECT_EQ(nested.text, "yx");
    EXPECT_EQ(nested.count, 2);
    Decoded limited = decode_at(0x820);
    EXPECT_EQ(limited.text, std::string(max_abbreviation_characters - 1, 'a') + "i");
    EXPECT_EQ(limited.count, max_abbreviation_characters);
    uint32_t address = 0x830;
    int count = 0;
    EXPECT_EQ(capture_output([&] { count = decode_dictionary_word(address, 4); }), "ab");
    EXPECT_EQ(count, 2);
}

// In version 2 the alphabet locked before an abbreviation is the one after it, whether
// the expansion is decoded or a string has printed it before.
TEST(TextDecoder, VersionTwoKeepsTheLockedAlphabetAroundAKnownAbbreviation)
{
    StoryBuilder b(2, 0x800);
    std::vector<std::string> texts(32);
    texts[0] = "the ";
    b.place_abbreviations(0x40, 0x100, texts);
    // Lock A1 (code 4 from A0), entry 0, "A", lock A2 (code 4 from A1), entry 0, "0".
    b.place_zchars(0x400, {4, 1, 0, 6, 4, 1, 0, 8});
    OpenStory open(b);
    for (int pass = 0; pass < 2; ++pass) {
        Decoded d = decode_at(0x400);
        EXPECT_EQ(d.text, "the Athe 0") << pass;
        EXPECT_EQ(d.count, 10) << pass;
    }
}

// A string's words are read in place from the page that holds them: across the end of
// the resident part, across a page end (a string at an odd address splits a word at
// each), and on after an abbreviation whose expansion read more pages than the cache
// holds, so that the string's page had to be read again.
TEST(TextDecoder, StringsReadOnAcrossPagesAndPageReads)
{
    const uint32_t resident = 0x400;
    StoryBuilder b(5, resident + 40 * page_size);
    b.set_resident_size(resident);
    b.set_word(header::abbreviations, 0x40);
    // Entry 0: entries 1 to 14, one letter each, each in a page of its own beyond the
    // ten the cache is first given.
    std::vector<uint8_t> zero;
    std::string letters;
    for (uint8_t entry = 1; entry < 15; ++entry) {
        const uint32_t at = resident + (12u + entry) * page_size;
        const std::string letter(1, static_cast<char>('a' + entry));
        b.set_word(0x40 + 2u * entry, static_cast<uint16_t>(at / 2));
        b.place_string(at, letter);
        zero.insert(zero.end(), {1, entry});
        letters += letter;
    }
    b.set_word(0x40, (resident + 30 * page_size) / 2);
    b.place_zchars(resident + 30 * page_size, zero);
    // The string: from the resident part over the first page into the second, with
    // entry 0 in the second page and more text after it there.
    const std::string text(1000, 'q');
    const uint32_t start = resident - 101;
    std::vector<uint8_t> codes = b.zchars(text);
    codes.insert(codes.end(), {1, 0});
    for (uint8_t z : b.zchars("the end"))
        codes.push_back(z);
    b.place_zchars(start, codes);
    b.finish();
    OpenStory open(b, 0);
    Decoded d = decode_at(start);
    EXPECT_EQ(d.text, text + letters + "the end");
    EXPECT_EQ(d.count, static_cast<int>(text.size() + letters.size() + 7));
    EXPECT_EQ(d.end, start + static_cast<uint32_t>(2 * ((codes.size() + 2) / 3)));
}

}  // namespace
