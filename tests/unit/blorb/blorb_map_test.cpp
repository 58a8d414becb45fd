// The Blorb reader on crafted files: the chunk walk, the resource index, the story chunk,
// and every kind of damage it must name rather than read past.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "blorb_map.h"
#include "blorb_writer.h"
#include "disk_image_builder.h"
#include "program_runner.h"

namespace {

std::string hex(uint32_t value)
{
    // Two characters of prefix, at most eight digits and the terminator make 11, which fits in 16.
    // The digits are lower case without leading zeros, as in the expected messages: 48 gives 0x30.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// Overwrites a big-endian 32-bit field in place: 4000 becomes 00 00 0F A0. The four bytes from the
// given position must already exist, since the vector is not grown.
void put32_at(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

BlorbReading read_file_map(const std::vector<uint8_t>& bytes)
{
    // The directory and the open file last only for this call, so callers can examine the map and
    // the problem text but cannot read chunk data through the result.
    ScratchDir dir;
    const std::string path = dir.file("game.zblorb");
    write_bytes(path, bytes);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    BlorbReading reading = read_blorb_map(file);
    std::fclose(file);
    return reading;
}

// A story of 70 bytes (even), a picture of 13 (odd, so padded) and a chunk outside the index.
BlorbContents small_contents()
{
    BlorbContents contents;
    std::vector<uint8_t> story(70, 0);
    story[0] = 3;
    // The order matters: the tests use part_offsets 0, 1 and 2 for the story, the picture and the
    // IFmd chunk, and the first two become index entries 0 and 1.
    contents.parts = {{"Exec", 0, "ZCOD", story},
                      {"Pict", 1, "PNG ", std::vector<uint8_t>(13, 0xAA)},
                      {"", 0, "IFmd", text_bytes("<ifindex/>")}};
    return contents;
}

TEST(BlorbMap, WalksTheChunksAndMatchesTheIndexToThem)
{
    const BlorbFile file = write_blorb(small_contents());
    // FORM header 12, RIdx 8 + 4 + 2 * 12 = 36, ZCOD 8 + 70, PNG 8 + 13 + pad, IFmd 8 + 10.
    ASSERT_EQ(file.bytes.size(), 12u + 36 + 78 + 22 + 18);
    const BlorbReading reading = read_file_map(file.bytes);
    ASSERT_EQ(reading.problem, "");
    const BlorbMap& map = reading.map;
    // The FORM length leaves out its own 8-byte header: 166 bytes of file give 158.
    EXPECT_EQ(map.form_length, file.bytes.size() - 8);
    ASSERT_EQ(map.chunks.size(), 4u);
    const char* types[] = {"RIdx", "ZCOD", "PNG ", "IFmd"};
    // Offsets are those of the chunk headers, counted from the start of the file: 12 + 36 = 48, 48
    // + 78 = 126, 126 + 22 = 148. The lengths below leave out header and pad byte, so the picture
    // has 13 though it takes up 22.
    const uint32_t offsets[] = {12, 48, 126, 148};
    const uint32_t lengths[] = {28, 70, 13, 10};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chunk_type_text(map.chunks[i].type), types[i]);
        EXPECT_EQ(map.chunks[i].offset, offsets[i]) << i;
        EXPECT_EQ(map.chunks[i].length, lengths[i]) << i;
    }
    ASSERT_EQ(map.resources.size(), 2u);
    EXPECT_EQ(chunk_type_text(map.resources[1].usage), "Pict");
    EXPECT_EQ(map.resources[1].number, 1u);
    // This is a position in the chunk list, not a file offset: RIdx is 0, ZCOD 1 and the picture
    // 2.
    EXPECT_EQ(map.resources[1].chunk, 2u);
    const BlorbStory story = find_story_chunk(map);
    EXPECT_EQ(story.problem, "");
    // The story's offset is that of its data, past the 8-byte chunk header at 48.
    EXPECT_EQ(story.offset, 56u);
    EXPECT_EQ(story.length, 70u);
}

TEST(BlorbMap, ALastOddChunkWithoutItsPadByteIsAccepted)
{
    BlorbContents contents = small_contents();
    contents.parts.pop_back();  // the picture, of odd length, is last
    BlorbFile file = write_blorb(contents);
    file.bytes.pop_back();
    // The FORM length has to shrink with the file, here to 139 for 147 bytes. Otherwise the reader
    // would report a truncated file and the missing pad byte would not be tested.
    put32_at(file.bytes, 4, static_cast<uint32_t>(file.bytes.size() - 8));
    const BlorbReading reading = read_file_map(file.bytes);
    EXPECT_EQ(reading.problem, "");
    EXPECT_EQ(reading.map.chunks.size(), 3u);
}

TEST(BlorbMap, TheSignatureIsFormOfTypeIfrs)
{
    const uint8_t blorb[] = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'F', 'R', 'S'};
    const uint8_t sound[] = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'};
    EXPECT_TRUE(is_blorb_signature(blorb, sizeof blorb));
    // Eleven bytes cut the type short, so there is no match. The AIFF case shows that FORM alone
    // is not enough either.
    EXPECT_FALSE(is_blorb_signature(blorb, sizeof blorb - 1));
    EXPECT_FALSE(is_blorb_signature(sound, sizeof sound));
}

// Each damaged file, made from the small one, and the one message it gets.
struct DamageCase {
    const char* name;
    // Changes the file in place and also returns the damaged bytes.
    std::function<std::vector<uint8_t>(BlorbFile&)> damage;
    // Runs after the damage, so sizes taken from the file are the damaged ones, while the part
    // offsets are still those noted when it was written.
    std::function<std::string(const BlorbFile&)> problem;
};

TEST(BlorbMap, DamagedFilesAreNamedNeverReadPast)
{
    const DamageCase cases[] = {
        {"truncated",
         [](BlorbFile& f) { f.bytes.erase(f.bytes.end() - 10, f.bytes.end()); return f.bytes; },
         [](const BlorbFile& f) {
             // The FORM still counts the ten bytes cut off.
             return "Blorb file damaged: the FORM says " + std::to_string(f.bytes.size() + 10 - 8)
                  + " bytes, but the file ends after " + std::to_string(f.bytes.size() - 8);
         }},
        {"chunk length past the end",
         [](BlorbFile& f) { put32_at(f.bytes, f.part_offsets[1] + 4, 4000); return f.bytes; },
         [](const BlorbFile& f) {
             // The chunk starts at 0x7e and the end is given as a file offset, 0xa6, not as the
             // FORM length. Data from 134 with 4000 bytes would run to 4134, far beyond 166.
             return "Blorb file damaged: chunk 'PNG ' at " + hex(f.part_offsets[1])
                  + " says 4000 bytes, past the end of the FORM at " + hex(static_cast<uint32_t>(f.bytes.size()));
         }},
        {"chunk length one past the end",
         [](BlorbFile& f) { put32_at(f.bytes, f.part_offsets[2] + 4, 11); return f.bytes; },
         [](const BlorbFile& f) {
             // The last chunk's data starts at 156 and its 10 bytes end exactly at 166, so 11 is
             // the smallest length that must be refused.
             return "Blorb file damaged: chunk 'IFmd' at " + hex(f.part_offsets[2])
                  + " says 11 bytes, past the end of the FORM at " + hex(static_cast<uint32_t>(f.bytes.size()));
         }},
        {"offset into another chunk",
         [](BlorbFile& f) { put32_at(f.bytes, f.index_offset + 12 + 12 + 8, f.part_offsets[0] + 4); return f.bytes; },
         [](const BlorbFile& f) {
             // The patched field is the start of the second index entry: 8 bytes of chunk header
             // and 4 of count, 12 for the first entry, then 8 for usage and number. It now holds
             // 52, inside the story chunk at 48.
             return "Blorb file damaged: resource Pict 1 points at " + hex(f.part_offsets[0] + 4)
                  + ", which is not the start of a chunk";
         }},
        {"offset past the end",
         [](BlorbFile& f) { put32_at(f.bytes, f.index_offset + 12 + 8, 0xFFFFFFF0); return f.bytes; },
         [](const BlorbFile&) {
             // An offset this close to the 32-bit limit would wrap if a header size were added to
             // it in 32 bits.
             return std::string("Blorb file damaged: resource Exec 0 points at 0xfffffff0, which is not the start of a chunk");
         }},
        {"count beyond the index",
         [](BlorbFile& f) { put32_at(f.bytes, f.index_offset + 8, 3); return f.bytes; },
         [](const BlorbFile&) {
             // Three entries would need 4 + 3 * 12 = 40 bytes.
             return std::string("Blorb file damaged: the resource index (RIdx) names 3 resources, more than its 28 bytes hold");
         }},
        {"chunk header cut by the FORM's end",
         [](BlorbFile& f) {
             // Only the four type bytes of the last chunk are left, without its length.
             f.bytes.erase(f.bytes.begin() + f.part_offsets[2] + 4, f.bytes.end());
             // The FORM length is made to agree with the shorter file, so that the cut header is
             // reported and not a truncated file.
             put32_at(f.bytes, 4, static_cast<uint32_t>(f.bytes.size() - 8));
             return f.bytes;
         },
         [](const BlorbFile& f) {
             return "Blorb file damaged: the chunk at " + hex(f.part_offsets[2])
                  + " is cut off by the end of the FORM at " + hex(f.part_offsets[2] + 4);
         }},
        {"FORM length too small",
         [](BlorbFile& f) { put32_at(f.bytes, 4, 3); return f.bytes; },
         [](const BlorbFile&) { return std::string("Blorb file damaged: the FORM length 3 is too small for its type"); }},
        {"empty FORM",
         [](BlorbFile& f) { f.bytes.erase(f.bytes.begin() + 12, f.bytes.end()); put32_at(f.bytes, 4, 4); return f.bytes; },
         [](const BlorbFile&) { return std::string("Blorb file damaged: no resource index (RIdx): the FORM holds no chunks"); }},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh file for every case, because the damage alters it.
        BlorbFile file = write_blorb(small_contents());
        const std::vector<uint8_t> damaged = c.damage(file);
        file.bytes = damaged;
        EXPECT_EQ(read_file_map(damaged).problem, c.problem(file));
    }
}

TEST(BlorbMap, TheIndexMustBeThereAndFirst)
{
    BlorbContents none = small_contents();
    none.with_index = false;
    // The story chunk then comes first, and the message differs from that for a FORM with no
    // chunks at all.
    EXPECT_EQ(read_file_map(write_blorb(none).bytes).problem, "Blorb file damaged: no resource index (RIdx)");

    BlorbContents late = small_contents();
    // The AUTH chunk takes 8 bytes, 7 of text and a pad byte, which moves the index from 12 to 28
    // (0x1c).
    late.before_index = {{"", 0, "AUTH", text_bytes("Someone")}};
    const BlorbFile file = write_blorb(late);
    EXPECT_EQ(read_file_map(file.bytes).problem,
              "Blorb file damaged: the resource index (RIdx) at " + hex(file.index_offset)
                  + " is not the first chunk (that is 'AUTH')");
}

TEST(BlorbMap, TheStoryIsExecZeroOfTypeZcod)
{
    struct Case {
        const char* name;
        std::string usage;
        uint32_t number;
        std::string type;
        std::string problem;
    };
    // A file with no Exec at all and one whose only Exec has another number get different
    // messages, so both usage and number are checked.
    const Case cases[] = {
        {"Glulx", "Exec", 0, "GLUL", "Blorb file holds a Glulx story (GLUL), not Z-code"},
        {"another format", "Exec", 0, "TAD3", "Blorb file's story is of type 'TAD3', not Z-code (ZCOD)"},
        {"no Exec resource", "Data", 0, "ZCOD", "Blorb file holds no story: it has no Exec resource"},
        {"only Exec 1", "Exec", 1, "ZCOD", "Blorb file holds no story: it has no resource Exec 0"},
        {"Z-code", "Exec", 0, "ZCOD", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlorbContents contents = small_contents();
        contents.parts[0].usage = c.usage;
        contents.parts[0].number = c.number;
        contents.parts[0].type = c.type;
        const BlorbReading reading = read_file_map(write_blorb(contents).bytes);
        // These files are sound as Blorbs, so the reader accepts them. Only the search for the
        // story objects.
        ASSERT_EQ(reading.problem, "");
        EXPECT_EQ(find_story_chunk(reading.map).problem, c.problem);
    }
}

TEST(BlorbMap, TypesOutsidePrintableAsciiAreShownAsQuestionMarks)
{
    // The zero byte and 0x89 each become a question mark, so the text keeps its four characters.
    // The space is printable and stays.
    EXPECT_EQ(chunk_type_text(ChunkType{'P', '\0', '\x89', ' '}), "P?? ");
}

} // namespace
