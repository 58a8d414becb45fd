/*
 * Crafts small stories whose abbreviation tables are known exactly, opens them, and checks the
 * count and addresses that measure_abbreviations returns and the text that report_abbreviations
 * prints. A test fills its StoryBuilder before it constructs the OpenStory, because the functions
 * under test take no story argument and read the one that is open. The table holds word addresses,
 * so string addresses are halved when an entry is set by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abbreviations_report.h"
#include "fatal.h"
#include "story_builder.h"
#include "story_session.h"

namespace {

// Builds the expected listing for entries first to last, both included. An index past the end of
// texts prints as an empty pair of quotes, which matches table entries that point at an empty
// string.
std::string numbered(int first, int last, const std::vector<std::string>& texts)
{
    std::string out;
    for (int i = first; i <= last; ++i) {
        // Index 95, the largest used, takes six characters and the terminator, so eight bytes are
        // enough.
        char number[8];
        std::snprintf(number, sizeof number, "[%2d] \"", i);
        out += number + (static_cast<size_t>(i) < texts.size() ? texts[i] : std::string()) + "\"\n";
    }
    return out;
}

TEST(AbbreviationsReport, NoTable)
{
    StoryBuilder b(1, 0x400);
    OpenStory open(b);
    EXPECT_EQ(measure_abbreviations().abbreviation_count, 0u);
    EXPECT_EQ(capture_output([] { report_abbreviations(); }),
              "\n    **** Abbreviations ****\n\nNo abbreviation information.\n");
}

TEST(AbbreviationsReport, OneBankInVersionTwoThreeLater)
{
    const std::vector<std::string> texts = {"the ", "a lamp", "", "Zork"};
    for (int version : {2, 3, 8}) {
        StoryBuilder b(version, 0x800);
        b.place_abbreviations(0x40, 0x200, texts);
        // Unused entries point at an empty string.
        b.place_string(0x1F0, "");
        uint32_t table_words = version <= 2 ? 32 : 96;
        // The four texts fill entries 0 to 3, so the filling starts at 4. Left at zero, an entry
        // would name address 0, where the header lies, and its bytes would be decoded as text.
        for (uint32_t i = 4; i < table_words; ++i)
            b.set_word(0x40 + 2 * i, 0x1F0 / 2);
        OpenStory open(b);
        const int last = version <= 2 ? 31 : 95;
        EXPECT_EQ(capture_output([] { report_abbreviations(); }),
                  "\n    **** Abbreviations ****\n\n" + numbered(0, last, texts))
            << "v" << version;
    }
}

TEST(AbbreviationsReport, MeasureFindsTheTableAndTheStrings)
{
    StoryBuilder b(3, 0x1000);
    std::vector<std::string> texts(96, "of");
    texts[95] = "longest one here";
    uint32_t end = b.place_abbreviations(0x40, 0x200, texts);
    // Entry 95's string is the highest; entry 0 is moved lowest of all.
    b.place_string(0x1E0, "an");
    // Word 3 of the table, at 0x46, now names 0x1E0, below the strings placed from 0x200. The data
    // start therefore has to be the lowest target of all entries, not the first one's.
    b.set_word(0x40 + 2 * 3, 0x1E0 / 2);
    OpenStory open(b);
    AbbreviationLayout layout = measure_abbreviations();
    EXPECT_EQ(layout.abbreviation_count, 96u);
    EXPECT_EQ(layout.abbreviation_table_start, 0x40u);
    // Ends are inclusive: 96 entries of two bytes fill 0x40 to 0xFF.
    EXPECT_EQ(layout.abbreviation_table_end, 0x40u + 191);
    EXPECT_EQ(layout.abbreviation_data_start, 0x1E0u);
    EXPECT_EQ(layout.abbreviation_data_end, end - 1);
}

TEST(AbbreviationsReport, VersionTwoTableHasThirtyTwoEntries)
{
    StoryBuilder b(2, 0x800);
    b.place_abbreviations(0x40, 0x200, std::vector<std::string>(32, "ab"));
    OpenStory open(b);
    AbbreviationLayout layout = measure_abbreviations();
    EXPECT_EQ(layout.abbreviation_count, 32u);
    EXPECT_EQ(layout.abbreviation_table_end, 0x40u + 63);
    EXPECT_EQ(layout.abbreviation_data_start, 0x200u);
    // Each "ab" packs into one two-byte word, so string 31 starts at 0x23E and its last byte is
    // 0x23F.
    EXPECT_EQ(layout.abbreviation_data_end, 0x200u + 31 * 2 + 1);
}

TEST(AbbreviationsReport, NestedAbbreviationIsExpanded)
{
    StoryBuilder b(3, 0x800);
    b.place_abbreviations(0x40, 0x200, {"brass "});
    // Z-character 1 followed by 0 means entry 32 * (1 - 1) + 0, the "brass " placed above. Entry
    // 1, at 0x42, is then pointed at this string.
    std::vector<uint8_t> z = {1, 0};
    for (uint8_t c : b.zchars("lamp"))
        z.push_back(c);
    b.set_word(0x42, 0x300 / 2);
    b.place_zchars(0x300, z);
    OpenStory open(b);
    std::string out = capture_output([] { report_abbreviations(); });
    EXPECT_NE(out.find("[ 1] \"brass lamp\"\n"), std::string::npos);
}

TEST(AbbreviationsReport, LongAbbreviationWraps)
{
    StoryBuilder b(3, 0x800);
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "word" + std::to_string(i) + " ";
    b.place_abbreviations(0x40, 0x200, {text});
    // At width 40 the six-character marker and five words take 35 columns; " word5" would make 41,
    // so the line breaks there.
    OpenStory open(b, 40);
    std::string out = capture_output([] { report_abbreviations(); });
    EXPECT_NE(out.find("[ 0] \"word0 word1 word2 word3 word4\nword5 word6 word7 word8 word9 word10\nword11 \"\n"),
              std::string::npos)
        << out;
}

TEST(AbbreviationsReport, StringWithoutEndBitIsAReadError)
{
    StoryBuilder b(3, 0x800);
    b.set_resident_size(0x400);
    b.place_abbreviations(0x40, 0x200, {"x"});
    b.set_word(0x40, 0x700 / 2);
    // 0x18C6 has its top bit clear and holds three z-characters 6. Filled up to 0x800 with it, the
    // string has no last word and decoding runs off the end of the story.
    for (uint32_t a = 0x700; a < 0x800; a += 2)
        b.set_word(a, 0x18C6);
    b.finish();
    OpenStory open(b);
    FatalResult r = capture_run([] { measure_abbreviations(); });
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.err, "\nFatal: game file read error\n");
}

} // namespace
