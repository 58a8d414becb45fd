// zreport -b: the story identity report of a raw story and of a Blorb file, in its exact
// layout, and its warnings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "blorb_writer.h"
#include "disk_image_builder.h"
#include "program_runner.h"
#include "story_builder.h"
#include "zreport_main.h"

namespace {

// Runs zreport in process with -b and compares what it prints with text written out here. A raw
// sample story and Blorb files built in memory and written to a scratch directory serve as input,
// so the sample itself is just read. The first two tests compare the complete output, and share
// the opening built by sample_report_start. The later ones search for pieces of it, because they
// are about single lines, warnings and the order of sections.
const std::string sample_path = std::string(ZTOOLS_SOURCE_DIR) + "/samples/lantern.z5";

// The sample's header: version 5, release 1, start PC 2845, serial 261222, checksum c92e.
constexpr const char* sample_identity =
    "\n    **** Story identity ****\n\n"
    "IFID:                     ZCODE-1-261222-C92E\n"
    "IFID made from:           release, serial and checksum\n";

// The report's opening for the sample at `path`, up to its checksum line: the identity, the
// format line, and the release, serial and checksum of its header.
std::string sample_report_start(const std::string& path, const std::string& format)
{
    // The caller supplies the end of the format line, the one part that differs between a raw
    // story and one in a Blorb file. The text stops right after the checksum line, so a test can
    // append what should follow.
    return "\nStory file is " + path + "\n" + sample_identity + "Format:                   Z-code version 5, " +
           format + "\n"
           "Release number:           1\n"
           "Serial number:            261222\n"
           "Checksum:                 c92e\n";
}

// Equality with the opening alone also shows that a raw story gets no Blorb section after its
// checksum line.
TEST(IdentityReport, RawStory)
{
    const RunResult r = run_in_process(run_zreport, "zreport", {"-b", sample_path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, sample_report_start(sample_path, "raw story file"));
}

// Eight lower-case hexadecimal digits with leading zeros, as the report prints offsets and
// lengths: 42 becomes 0000002a.
std::string hex8(std::size_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08zx", value);
    return text;
}

TEST(IdentityReport, BlorbFileWithEveryChunk)
{
    const ScratchDir dir;
    const std::string path = dir.file("lantern.zblorb");
    // The IFID given to the record is the story's own. With another one the report would end in a
    // warning and the comparison below would fail.
    const BlorbFile blorb = wrap_story(read_bytes(sample_path), "ZCODE-1-261222-C92E");
    write_bytes(path, blorb.bytes);
    // The record is built a second time just to learn its length. Its title, author, headline and
    // year have to be those in the wrapped file, which the expected lines at the end of the report
    // repeat.
    const std::size_t record_length =
        ifiction_chunk_data({"ZCODE-1-261222-C92E"}, "A Story", "An Author", "A test", "2026").size();
    // The layout: the FORM header (12 bytes), the index of three resources (8 + 4 + 36),
    // the story (0x15600 bytes), the pictures of 13 (and a pad byte) and 10 bytes, IFhd (13
    // and a pad byte), Fspc, RelN, RDes (4 + 12 + 9 + 12 + 5 bytes), IFmd.
    const RunResult r = run_in_process(run_zreport, "zreport", {"-b", path});
    ASSERT_EQ(r.status, 0) << r.err;
    // Offsets point at a chunk's 8-byte header, while lengths count its data without header or pad
    // byte. So the story at 3c is followed by the first picture at 3c + 8 + 15600 = 15644, and the
    // second picture is at 15644 + 8 + 13 + 1 = 1565a. The FORM length leaves out the first 8
    // bytes of the file, and the 9 chunks are the three resources and the six others, the index
    // among them.
    EXPECT_EQ(r.out, sample_report_start(path, "in a Blorb file")
                         + "\n"
                           "Blorb file:               9 chunks, FORM length " + hex8(blorb.bytes.size() - 8) + "\n"
                           "Resources (RIdx):         3\n"
                           "    Usage  Number  Type    Offset    Length\n"
                           "    Exec        0  ZCOD  0000003c  00015600\n"
                           "    Pict        1  PNG   00015644  0000000d\n"
                           "    Pict        2  JPEG  0001565a  0000000a\n"
                           "Other chunks:             6\n"
                           "    Type    Offset    Length\n"
                           "    RIdx  0000000c  00000028\n"
                           "    IFhd  0001566c  0000000d\n"
                           "    Fspc  00015682  00000004\n"
                           "    RelN  0001568e  00000002\n"
                           "    RDes  00015698  0000002a\n"
                           "    IFmd  000156ca  " + hex8(record_length) + "\n"
                           "Story header (IFhd):      agrees with the story's header\n"
                           "    Release number:       1\n"
                           "    Serial number:        261222\n"
                           "    Checksum:             c92e\n"
                           "    Initial PC:           002845\n"
                           "Frontispiece (Fspc):      picture 1\n"
                           "Release (RelN):           1\n"
                           "Descriptions (RDes):      2\n"
                           "    Pict 1:               The cover\n"
                           "    Pict 2:               A map\n"
                           "iFiction record (IFmd):   " + std::to_string(record_length) + " bytes\n"
                           "    Title:                A Story\n"
                           "    Author:               An Author\n"
                           "    Headline:             A test\n"
                           "    First published:      2026\n"
                           "    IFID:                 ZCODE-1-261222-C92E\n");
}

TEST(IdentityReport, DisagreementsAndWarnings)
{
    StoryBuilder b = sample_story(5);
    b.set_word(header::release, 7);
    b.set_serial("12 3/4");
    b.finish();
    // The IFhd data is taken from the finished story, so it agrees with the header until the next
    // two lines change the copy.
    std::vector<uint8_t> ifhd = story_header_chunk_data(b.bytes);
    ifhd[1] = 8;     // release 8
    // Flipping all bits of the low byte makes the checksum differ whatever its value was. Serial
    // and initial PC stay equal, so the report has to name release and checksum alone.
    ifhd[9] ^= 0xFF;  // another checksum
    BlorbContents contents;
    // Several chunks are each wrong or unusual in one way: a frontispiece of two bytes, a
    // description with a Latin-1 letter, a character beyond Latin-1 and an invalid UTF-8 byte, a
    // title with a tab, and a record whose IFID keeps the serial's space and slash.
    contents.parts = {
        {"Exec", 0, "ZCOD", b.bytes},
        {"", 0, "IFhd", ifhd},
        {"", 0, "Fspc", be_number(3, 2)},
        {"", 0, "RDes", descriptions_chunk_data({{"Pict", 3, "caf\xC3\xA9 \xE2\x98\xBA \xFF"}})},
        {"", 0, "AUTH", text_bytes("Someone")},
        {"", 0, "IFmd", ifiction_chunk_data({"ZCODE-7-12 3/4"}, "Tea\tfor two", "", "", "")},
    };
    const ScratchDir dir;
    const std::string path = dir.file("warnings.blb");
    write_bytes(path, write_blorb(contents).bytes);
    char checksum[8];
    // The IFID carries the checksum in upper case, unlike the report's checksum line, which is in
    // lower case.
    std::snprintf(checksum, sizeof checksum, "%04X", b.word_at(header::checksum));
    const RunResult r = run_in_process(run_zreport, "zreport", {"-b", path});
    // Warnings leave the exit status at 0.
    ASSERT_EQ(r.status, 0) << r.err;
    // The space and the slash of serial 12 3/4 each become a hyphen, giving 12-3-4. Strings of
    // several lines also require those lines to be adjacent, and the one that ends in Format:
    // shows that nothing stands between the warning and the format line.
    const std::string expected_lines[] = {
        "IFID:                     ZCODE-7-12-3-4-" + std::string(checksum) + "\n",
        "IFID made from:           release, serial and checksum\n"
        "Warning:                  characters of the serial became '-' in the IFID,\n"
        "                          so another story may have the same IFID\n"
        "Format:",
        "Serial number:            12 3/4\n",
        "Story header (IFhd):      differs from the story's header in release, checksum\n"
        "    Release number:       8\n",
        "Frontispiece (Fspc):      not 4 bytes: not read\n",
        "Release (RelN):           none\n",
        "Descriptions (RDes):      1\n"
        "    Pict 3:               caf@{e9} @{263a} ?\n",
        "Author (AUTH):            Someone\n",
        "iFiction record (IFmd):   ",
        "    Title:                Tea for two\n"
        "    IFID:                 ZCODE-7-12 3/4\n"
        "Warning: none of the iFiction record's IFIDs is the story's IFID\n",
    };
    for (const std::string& line : expected_lines)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
    // The AUTH line reads Author (AUTH): and so does not contain the text searched for.
    EXPECT_EQ(r.out.find("Author:"), std::string::npos) << "an empty author is left out";
}

TEST(IdentityReport, ARecordWithoutIfidsAndABlorbWithoutTheSmallChunks)
{
    BlorbContents contents;
    // The record is well formed but holds no identification, and its 50 characters are the length
    // expected below.
    contents.parts = {{"Exec", 0, "ZCOD", read_bytes(sample_path)},
                      {"", 0, "IFmd", text_bytes("<ifindex><story><bibliographic/></story></ifindex>")}};
    const ScratchDir dir;
    const std::string path = dir.file("bare.zblorb");
    write_bytes(path, write_blorb(contents).bytes);
    const RunResult r = run_in_process(run_zreport, "zreport", {"-b", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Story header (IFhd):      none\n"
                         "Frontispiece (Fspc):      none\n"
                         "Release (RelN):           none\n"
                         "Descriptions (RDes):      none\n"
                         "iFiction record (IFmd):   50 bytes\n"
                         "Warning: the iFiction record names no IFID\n"),
              std::string::npos)
        << r.out;

    // The record is the last part, so removing it leaves the story alone. The index then has one
    // resource: a count of 4 bytes and one entry of 12, which is the length 10 in hexadecimal.
    contents.parts.pop_back();
    write_bytes(path, write_blorb(contents).bytes);
    const RunResult without = run_in_process(run_zreport, "zreport", {"-b", path});
    EXPECT_NE(without.out.find("Other chunks:             1\n"
                               "    Type    Offset    Length\n"
                               "    RIdx  0000000c  00000010\n"),
              std::string::npos)
        << without.out;
    EXPECT_NE(without.out.find("\niFiction record (IFmd):   none\n"), std::string::npos) << without.out;
}

// -f does not include -b, and -b keeps its place before the header whatever the order.
TEST(IdentityReport, TheFullReportLeavesItOutAndTheOrderIsFixed)
{
    const RunResult full = run_in_process(run_zreport, "zreport", {"-f", sample_path});
    EXPECT_EQ(full.out.find("Story identity"), std::string::npos);
    const RunResult both = run_in_process(run_zreport, "zreport", {"-i", "-b", "-f", sample_path});
    const RunResult alone = run_in_process(run_zreport, "zreport", {"-b", sample_path});
    // With -b alone on a raw story the identity section runs to the end of the output, so this
    // tail is the whole section.
    const std::string identity = alone.out.substr(alone.out.find("\n    **** Story identity"));
    // Finding the text at position 0 means that the output starts with it. The header section has
    // to follow the identity at once, although -i was given first.
    EXPECT_EQ(both.out.rfind("\nStory file is " + sample_path + "\n" + identity
                                 + "\n    **** Story file header ****\n",
                             0),
              0u)
        << both.out;
}

} // namespace
