// The small chunks (IFhd, Fspc, RelN, RDes, text chunks) and the iFiction record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "blorb_chunks.h"
#include "blorb_writer.h"
#include "disk_image_builder.h"
#include "ifiction.h"
#include "program_runner.h"

namespace {

// Opens a Blorb of the given chunks (after an index naming none of them) and reads its map.
struct OpenBlorb {
    // Members are destroyed only after the destructor body has run, so the handle on chunks.blb is
    // closed before the directory object goes away.
    ScratchDir dir;
    std::FILE* file = nullptr;
    BlorbMap map;
    explicit OpenBlorb(const std::vector<BlorbPart>& parts)
    {
        // The parts passed in have an empty usage, which keeps them out of the resource index, so
        // the chunk readers must find them by type.
        BlorbContents contents;
        contents.parts = parts;
        const std::string path = dir.file("chunks.blb");
        write_bytes(path, write_blorb(contents).bytes);
        file = std::fopen(path.c_str(), "rb");
        BlorbReading reading = read_blorb_map(file);
        // A constructor cannot use the ASSERT macros, which return from the function, so a map
        // problem is recorded here and the test carries on.
        EXPECT_EQ(reading.problem, "");
        map = reading.map;
    }
    ~OpenBlorb() { std::fclose(file); }
};

TEST(BlorbChunks, StoryHeaderChunkFields)
{
    // The 13 bytes are release (2), serial (6), checksum (2) and initial PC (3), high byte first:
    // 0x00 0x58 is release 88, and 0x01 0x4F 0x05 is 0x014F05.
    const std::vector<uint8_t> data = {0x00, 0x58, '8', '4', '0', '7', '2', '6', 0xA1, 0x29, 0x01, 0x4F, 0x05};
    OpenBlorb blorb({{"", 0, "IFhd", data}, {"", 0, "Fspc", be_number(7, 4)}, {"", 0, "RelN", be_number(300, 2)}});
    const StoryHeaderChunk header = read_story_header_chunk(blorb.file, blorb.map);
    ASSERT_TRUE(header.present && header.well_formed);
    EXPECT_EQ(header.release, 88);
    // Six bytes are compared by count, so the check does not depend on a terminator after the
    // serial.
    EXPECT_EQ(std::memcmp(header.serial, "840726", 6), 0);
    EXPECT_EQ(header.checksum, 0xA129);
    EXPECT_EQ(header.initial_pc, 0x014F05u);
    const NumberChunk frontispiece = read_frontispiece_chunk(blorb.file, blorb.map);
    EXPECT_TRUE(frontispiece.present && frontispiece.well_formed);
    EXPECT_EQ(frontispiece.value, 7u);
    EXPECT_EQ(read_release_chunk(blorb.file, blorb.map).value, 300u);
    EXPECT_FALSE(read_descriptions_chunk(blorb.file, blorb.map).present);
}

TEST(BlorbChunks, ChunksOfTheWrongSizeAreMarkedNotRead)
{
    // The sizes are wrong in both directions: 7 bytes where IFhd needs 13, 2 where Fspc needs 4,
    // and 5 where RelN needs 2.
    OpenBlorb blorb({{"", 0, "IFhd", std::vector<uint8_t>(7, 1)}, {"", 0, "Fspc", be_number(7, 2)},
                     {"", 0, "RelN", std::vector<uint8_t>(5, 1)}});
    const StoryHeaderChunk header = read_story_header_chunk(blorb.file, blorb.map);
    // A chunk of the wrong size still counts as present, which tells it apart from a missing one,
    // and its real length is kept.
    EXPECT_TRUE(header.present);
    EXPECT_FALSE(header.well_formed);
    EXPECT_EQ(header.length, 7u);
    EXPECT_FALSE(read_frontispiece_chunk(blorb.file, blorb.map).well_formed);
    EXPECT_FALSE(read_release_chunk(blorb.file, blorb.map).well_formed);
}

TEST(BlorbChunks, DescriptionsStopAtAnEntryThatRunsPastTheChunk)
{
    std::vector<uint8_t> data = descriptions_chunk_data({{"Pict", 1, "The cover"}, {"Snd ", 4, "A bell"}});
    OpenBlorb whole({{"", 0, "RDes", data}});
    const DescriptionsChunk all = read_descriptions_chunk(whole.file, whole.map);
    ASSERT_TRUE(all.present && all.well_formed);
    ASSERT_EQ(all.entries.size(), 2u);
    EXPECT_EQ(std::string(all.entries[1].usage.data(), 4), "Snd ");
    EXPECT_EQ(all.entries[1].number, 4u);
    EXPECT_EQ(all.entries[1].text, "A bell");

    // The second entry still gives its text length as 6, but only the 4 bytes "A be" remain. The
    // chunk is written with the shortened size, so the map reads without a problem and only the
    // descriptions reader can notice.
    data.erase(data.end() - 2, data.end());  // the second text is cut
    OpenBlorb cut({{"", 0, "RDes", data}});
    const DescriptionsChunk some = read_descriptions_chunk(cut.file, cut.map);
    EXPECT_FALSE(some.well_formed);
    ASSERT_EQ(some.entries.size(), 1u);
    EXPECT_EQ(some.entries[0].text, "The cover");

    // A count far beyond the data ends with the data.
    std::vector<uint8_t> hostile = {0xFF, 0xFF, 0xFF, 0xFF};
    // The count claims 4,294,967,295 entries and no entry bytes follow it.
    OpenBlorb huge({{"", 0, "RDes", hostile}});
    const DescriptionsChunk none = read_descriptions_chunk(huge.file, huge.map);
    EXPECT_FALSE(none.well_formed);
    EXPECT_TRUE(none.entries.empty());
}

TEST(Ifiction, ElementTextsWithEntitiesAndWhiteSpace)
{
    const IfictionRecord record = parse_ifiction(
        "<ifindex><story><identification><ifid>ZCODE-1-261222-C92E</ifid>\n"
        "<ifid> 1B7F7A4E-0000-4000-8000-000000000001 </ifid></identification>\n"
        "<contacts><title>Not the story's</title></contacts>"
        "<bibliographic><titles>no</titles><title>Tom &amp; Jerry &lt;3 &#233;&#x263A;</title>\n"
        "<author>A.\n   N. Other</author><headline/><firstpublished>1984</firstpublished>"
        "</bibliographic></story></ifindex>");
    // Neither the title inside contacts nor the titles element may be taken for the story's title.
    // The numeric entities come out as UTF-8: 233 as C3 A9, hexadecimal 263A as E2 98 BA.
    EXPECT_EQ(record.title, "Tom & Jerry <3 \xC3\xA9\xE2\x98\xBA");
    // The line break and three spaces inside the name collapse to one space.
    EXPECT_EQ(record.author, "A. N. Other");
    EXPECT_EQ(record.headline, "");
    EXPECT_EQ(record.first_published, "1984");
    ASSERT_EQ(record.ifids.size(), 2u);
    EXPECT_EQ(record.ifids[0], "ZCODE-1-261222-C92E");
    EXPECT_EQ(record.ifids[1], "1B7F7A4E-0000-4000-8000-000000000001");
}

TEST(Ifiction, BrokenRecordsGiveWhatCanBeFound)
{
    // Without its end tag an element gives no text, even if text follows the start tag.
    EXPECT_EQ(parse_ifiction("<title>Open &bogus; &#xZZ; & end").title, "");
    // Unknown or malformed entities and a lone ampersand stay as written. The title is found here
    // with no bibliographic element around it.
    EXPECT_EQ(parse_ifiction("<title>A &bogus; &#xZZ; &</title>").title, "A &bogus; &#xZZ; &");
    EXPECT_TRUE(parse_ifiction("<ifid>").ifids.empty());
    EXPECT_TRUE(parse_ifiction("").ifids.empty());
    EXPECT_EQ(parse_ifiction("<title").title, "");
}

} // namespace
