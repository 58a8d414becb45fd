// picconv as a whole program: command line, directory, report lines and failures.
#include "picconv_main.h"
#include "picconv_run.h"
#include "picture_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Everything the usage message holds after the program's name. It starts with a space, so "usage:
// " and the name go directly in front of it. The tests compare the whole of stderr with it, so a
// change to the version lines has to be made here as well.
const std::string usage_text_tail =
    " picture-file\n\n"
    "picconv version 7/2 - convert Infocom MG1/EG1 files to GIF. By Zorvath\n"
    "Works with V6 Infocom games.\n";

// One scratch directory that holds a test's input file and the GIFs made from it. scratch has to
// stay declared before dir, because members are initialised in declaration order and dir copies
// its path. A second run in the same Workspace writes pictures.mg1 again and still finds the
// earlier GIFs, so the tests that loop over cases and list GIFs make a new Workspace for each
// case.
struct Workspace {
    ScratchDir scratch;
    const std::string dir = scratch.path;

    // Returns the bare name, not the path: the run gets dir separately, and the program has to
    // find the file by this name there.
    std::string write(const std::vector<uint8_t>& bytes, const std::string& name = "pictures.mg1") const
    {
        write_binary_file(dir + "/" + name, bytes);
        return name;
    }
    RunResult run(const PictureFileLayout& layout) const { return run_picconv_program(dir, {write(build_picture_file(layout))}); }
    RunResult run_bytes(const std::vector<uint8_t>& bytes) const { return run_picconv_program(dir, {write(bytes)}); }
};

// A small picture of four pixels, with its image data.
PictureLayout small_picture(int16_t number)
{
    return make_picture(number, 2, 2, {1, 2, 3, 4});
}

// count is what the count byte claims, written is how many three-byte colours really follow, so a
// map can promise more than it holds. The bytes run upward from 10: written = 3 gives 10 to 18.
// From 83 colours on, the cast would wrap past 255.
ColourMap colour_map(uint8_t count, std::size_t written)
{
    ColourMap map;
    map.count = count;
    for (std::size_t i = 0; i < written * 3; ++i)
        map.colours.push_back(static_cast<uint8_t>(10 + i));
    return map;
}

TEST(PicconvCommandLine, WrongNumberOfArgumentsPrintsUsage)
{
    Workspace work;
    // The program takes exactly one argument, so none and two must both fail. Neither a.mg1 nor
    // b.mg1 exists here, so a program that tried to open one before counting its arguments would
    // report fopen instead of the usage.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"a.mg1", "b.mg1"},
    };
    for (const auto& args : cases) {
        const RunResult run = run_picconv_program(work.dir, args);
        EXPECT_EQ(run.status, picconv_failed);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "usage: " + picconv_path() + usage_text_tail);
    }
    // The usage line names the program as it was invoked.
    const RunResult run = run_in_process(run_picconv, "convert-me", {});
    EXPECT_EQ(run.status, picconv_failed);
    EXPECT_EQ(run.err, "usage: convert-me" + usage_text_tail);
}

// Nothing of one run (decoder tables, encoder chains, errors) leaks into the next.
TEST(PicconvCommandLine, RunsSeveralTimesInOneProcess)
{
    Workspace work;
    PictureFileLayout good;
    // 320 x 200 = 64,000 pixels of noise give the decoder and the encoder a long run before the
    // small second picture, which adds a colour map.
    good.pictures = {make_picture(1, 320, 200, noise_pixels(64000, 16, 1)), make_picture(2, 3, 1, {1, 2, 3})};
    good.pictures[1].colour_map = colour_map(3, 3);
    PictureFileLayout bad;
    // The order is swapped so that the large picture, cut to 100 bytes of stream, ends the file.
    // If another picture's data followed, the decoder would read on into it instead of meeting the
    // end. The small picture is converted first, so the run breaks off in the middle of a decode
    // and after a success.
    bad.pictures = {good.pictures[1], good.pictures[0]};
    bad.pictures[1].stream.resize(100);
    work.write(build_picture_file(good), "good.mg1");
    work.write(build_picture_file(bad), "bad.mg1");

    const std::filesystem::path here = std::filesystem::current_path();
    // run_in_process gets no directory, so the bare file names resolve against the test process's
    // own working directory. That setting is shared by the whole process: keep ASSERT macros out
    // of the stretch up to the restoring call, because they would return with the directory still
    // changed.
    std::filesystem::current_path(work.dir);
    const RunResult first = run_in_process(run_picconv, "picconv", {"good.mg1"});
    // Both GIFs are read before the next run, because the later runs use the same picture numbers
    // and write to the same names; the broken run already rewrites pix002.gif.
    const std::vector<uint8_t> first_gif = read_binary_file("pix001.gif");
    const std::vector<uint8_t> first_small = read_binary_file("pix002.gif");
    const RunResult broken = run_in_process(run_picconv, "picconv", {"bad.mg1"});
    const RunResult again = run_in_process(run_picconv, "picconv", {"good.mg1"});
    const std::vector<uint8_t> again_gif = read_binary_file("pix001.gif");
    const std::vector<uint8_t> again_small = read_binary_file("pix002.gif");
    std::filesystem::current_path(here);

    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(broken.status, picconv_failed);
    EXPECT_EQ(broken.err, "fread: unexpected end of file\n");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again_gif, first_gif);
    EXPECT_EQ(again_small, first_small);
}

TEST(PicconvFailures, MissingFileIsAnFopenFailure)
{
    Workspace work;
    const RunResult run = run_picconv_program(work.dir, {"no-such-file.mg1"});
    EXPECT_EQ(run.status, picconv_failed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "fopen: No such file or directory\n");
}

// A read that fails for a reason of the system's gives the system's description.
// A directory is refused at the open, on every system (some open a directory for reading,
// others do not).
TEST(PicconvFailures, ADirectoryIsRefusedAtTheOpen)
{
    Workspace work;
    std::filesystem::create_directory(work.dir + "/folder.mg1");
    const RunResult run = run_picconv_program(work.dir, {"folder.mg1"});
    EXPECT_EQ(run.status, picconv_failed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "fopen: Is a directory\n");
}

// A file that simply ends sets no error number; the report names the end of the file
// instead of whatever an earlier call left behind.
TEST(PicconvFailures, FilesShorterThanTheHeaderEndBeforeTheTotalLine)
{
    Workspace work;
    // All four sizes are short of the 16-byte header. 4 stops just before the picture count, while
    // 15 includes the count and still must not print the total line, so the header has to be read
    // to its end before anything is reported.
    for (std::size_t size : {0, 1, 4, 15}) {
        SCOPED_TRACE(size);
        const RunResult run = work.run_bytes(std::vector<uint8_t>(size, 0));
        EXPECT_EQ(run.status, picconv_failed);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "fgetc: unexpected end of file\n");
    }
}

TEST(PicconvFailures, TruncatedDirectoryEndsAfterTheTotalLine)
{
    PictureFileLayout two;
    two.pictures = {small_picture(1), small_picture(2)};
    const std::vector<uint8_t> whole = build_picture_file(two);
    PictureFileLayout hostile;
    hostile.pictures = {small_picture(1)};
    // The header claims 65,535 entries while the file holds one, so the count must not be trusted
    // to match the file's length.
    hostile.picture_count = 65535;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* out;
        // The cases that leave out the fourth value get this message; only the small memory model
        // needs another one, because there the directory is refused for its size before the
        // missing entries are noticed.
        const char* err = "fgetc: unexpected end of file\n";
    };
    const std::vector<Case> cases = {
        // Cut inside the second entry (16 + 14 + 5 bytes).
        {"cut in an entry", std::vector<uint8_t>(whole.begin(), whole.begin() + 35), "Total number of images is 2.\n"},
        {"cut after the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 16), "Total number of images is 2.\n"},
#ifdef SMALL_MEMORY_MODEL
        {"count far beyond the entries", build_picture_file(hostile), "Total number of images is 65535.\n",
         "Insufficient memory\n"},
#else
        {"count far beyond the entries", build_picture_file(hostile), "Total number of images is 65535.\n"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace work;
        const RunResult run = work.run_bytes(c.bytes);
        EXPECT_EQ(run.status, picconv_failed);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        // The 35-byte file still holds the first entry whole (bytes 16 to 29), yet neither a
        // picture line nor a GIF is expected: the directory is read to its end before the first
        // picture is handled.
        EXPECT_TRUE(gif_files(work.dir).empty());
    }
}

TEST(PicconvReport, OneLinePerEntry)
{
    Workspace work;
    PictureFileLayout layout;
    // An entry without image data still gets its report line, with the size from the entry, but no
    // GIF: pix005.gif is absent from the list at the end.
    PictureLayout no_data = small_picture(5);
    no_data.has_data = false;
    no_data.width = 640;
    no_data.height = 480;
    PictureLayout map1 = small_picture(6);
    // The reported number of colours is the map's count plus 2, with 16 as the ceiling: 1 gives 3,
    // 3 gives 5, 14 gives exactly 16, and 20 stays at 16. A picture without a map is reported with
    // 16.
    map1.colour_map = colour_map(1, 1);
    PictureLayout map3 = small_picture(7);
    map3.colour_map = colour_map(3, 3);
    PictureLayout map14 = small_picture(8);
    map14.colour_map = colour_map(14, 14);
    PictureLayout map20 = small_picture(9);
    map20.colour_map = colour_map(20, 20);
    PictureLayout transparent = small_picture(10);
    // Bit 0 of the flags says that there is a transparent colour and the top four bits give its
    // number: 0xC001 has bit 0 set and 0xC on top, hence 12.
    transparent.flags = 0xC001;  // transparent colour 12
    PictureLayout transparent_map = small_picture(1234);
    transparent_map.flags = 0x0FF1;  // colour 0; the bits between are not interpreted
    transparent_map.colour_map = colour_map(3, 3);
    PictureLayout not_transparent = small_picture(-3);
    // The top bits hold 15, but bit 0 is clear, so the report must not mention a transparent
    // colour.
    not_transparent.flags = 0xF0FE;
    layout.pictures = {no_data, map1, map3, map14, map20, transparent, transparent_map, not_transparent};

    // The map offsets expected below add up from 128 = 0x80. A map takes 1 + 3 x count bytes and
    // the image data 7, so the steps are 4 + 7 = 11 to 0x8b, 10 + 7 = 17 to 0x9c and 43 + 7 = 50
    // to 0xce. From there 61 + 7 = 68 and the 7 bytes of the picture without a map lead to 0x119.
    const RunResult run = work.run(layout);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Colour maps follow the 16-byte header and the eight 14-byte entries (offset 128),
    // each followed by its picture's 7 bytes of image data.
    EXPECT_EQ(run.out,
              "Total number of images is 8.\n"
              "pic 005   size 640 x 480   16 colours   colour map ------\n"
              "pic 006   size   2 x   2    3 colours   colour map $00080\n"
              "pic 007   size   2 x   2    5 colours   colour map $0008b\n"
              "pic 008   size   2 x   2   16 colours   colour map $0009c\n"
              "pic 009   size   2 x   2   16 colours   colour map $000ce\n"
              "pic 010   size   2 x   2   16 colours   colour map ------   transparent is 12\n"
              "pic 1234   size   2 x   2    5 colours   colour map $00119   transparent is 0\n"
              "pic -03   size   2 x   2   16 colours   colour map ------\n");
    // The names are in string order, which puts pix-03 first and pix1234 last. Numbers are padded
    // to three characters, the minus sign included, and longer ones are not cut.
    EXPECT_EQ(gif_files(work.dir), (std::vector<std::string>{"pix-03.gif", "pix006.gif", "pix007.gif", "pix008.gif",
                                                             "pix009.gif", "pix010.gif", "pix1234.gif"}));
}

TEST(PicconvReport, TwelveByteEntriesCarryNoColourMap)
{
    // Sizes 8 and 0 could not even hold the 11 bytes up to the end of the image data offset, and
    // still both pictures must be found. The header's byte therefore cannot be used as it stands
    // as the distance between entries.
    for (uint8_t entry_size : {12, 8, 0, 255}) {
        SCOPED_TRACE(static_cast<int>(entry_size));
        Workspace work;
        PictureFileLayout layout;
        layout.entry_size = entry_size;
        layout.pictures = {small_picture(1), small_picture(2)};
        layout.pictures[1].flags = 0x3001;
        const RunResult run = work.run(layout);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out,
                  "Total number of images is 2.\n"
                  "pic 001   size   2 x   2   16 colours   colour map ------\n"
                  "pic 002   size   2 x   2   16 colours   colour map ------   transparent is 3\n");
        EXPECT_EQ(gif_files(work.dir), (std::vector<std::string>{"pix001.gif", "pix002.gif"}));
    }
}

TEST(PicconvReport, DuplicateNumbersReplaceTheEarlierFile)
{
    Workspace work;
    PictureFileLayout layout;
    layout.pictures = {make_picture(3, 1, 1, {1}), make_picture(3, 2, 1, {5, 6})};
    const RunResult run = work.run(layout);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(gif_files(work.dir), std::vector<std::string>{"pix003.gif"});
    const std::vector<uint8_t> gif = read_binary_file(work.dir + "/pix003.gif");
    // The first ten bytes of a GIF are the six-byte signature and the two-byte width and height,
    // so byte 6 is the low byte of the width.
    ASSERT_GE(gif.size(), 10u);
    EXPECT_EQ(gif[6], 2);  // the second picture's width
}

TEST(PicconvReport, AnExistingFileIsReplacedWhole)
{
    PictureFileLayout layout;
    layout.pictures = {make_picture(3, 2, 1, {5, 6})};
    Workspace fresh;
    ASSERT_EQ(fresh.run(layout).status, 0);
    // The output of a run in an empty directory is the yardstick for the runs over an old file.
    const std::vector<uint8_t> expected = read_binary_file(fresh.dir + "/pix003.gif");
    ASSERT_GE(expected.size(), 10u);

    struct Case {
        const char* name;
        size_t old_size;
    };
    // The longer file would show an old tail left behind if the output were not truncated on
    // opening. The file of the same length would show a program that skips the writing because the
    // size already fits.
    const std::vector<Case> cases = {
        {"longer file", 5000}, {"shorter file", 3}, {"same length", expected.size()}, {"empty file", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace work;
        {
            // The old contents are 0xA5 throughout. The file is closed before the run, so nothing
            // is left in this process's buffer to be written over the new GIF later.
            std::FILE* old = std::fopen((work.dir + "/pix003.gif").c_str(), "wb");
            ASSERT_NE(old, nullptr);
            for (size_t i = 0; i < c.old_size; ++i)
                std::fputc(0xA5, old);
            std::fclose(old);
        }
        ASSERT_EQ(work.run(layout).status, 0);
        EXPECT_EQ(read_binary_file(work.dir + "/pix003.gif"), expected);
    }
}

TEST(PicconvFailures, ColourMapProblems)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> map_bytes;  // count byte and colours, as the file's last bytes
        const char* error;
    };
    // A count of 0 is refused with the same message as a map that is cut short. A count of 3 needs
    // 9 colour bytes and gets 7. With no bytes at all the offset equals the file's length, so
    // reading the count itself fails, which is why that message names fgetc.
    const std::vector<Case> cases = {
        {"no colours", {0}, "fread: unexpected end of file\n"},
        {"colours cut short", {3, 1, 2, 3, 4, 5, 6, 7}, "fread: unexpected end of file\n"},
        {"count byte missing", {}, "fgetc: unexpected end of file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace work;
        PictureFileLayout layout;
        layout.pictures = {small_picture(1), small_picture(2)};
        // Without image data the second picture can fail only through its colour map.
        layout.pictures[1].has_data = false;
        std::vector<uint8_t> bytes = build_picture_file(layout);
        // The map is appended, so its offset is the length so far: 16 + 2 x 14 + 7 = 51, stored as
        // 0, 0, 51. It has to be taken before the insert below.
        const uint32_t offset = static_cast<uint32_t>(bytes.size());
        // The second entry's colour map offset (big-endian, at 16 + 14 + 11).
        bytes[41] = static_cast<uint8_t>(offset >> 16);
        bytes[42] = static_cast<uint8_t>(offset >> 8);
        bytes[43] = static_cast<uint8_t>(offset);
        bytes.insert(bytes.end(), c.map_bytes.begin(), c.map_bytes.end());
        const RunResult run = work.run_bytes(bytes);
        EXPECT_EQ(run.status, picconv_failed);
        // Nothing is printed for the picture whose colour map fails.
        EXPECT_EQ(run.out,
                  "Total number of images is 2.\n"
                  "pic 001   size   2 x   2   16 colours   colour map ------\n");
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(gif_files(work.dir), std::vector<std::string>{"pix001.gif"});
    }
}

TEST(PicconvFailures, OffsetsBeyondTheEndOfTheFile)
{
    struct Case {
        const char* name;
        bool data;
        uint32_t offset;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"image data", true, 0xFFFFFF, "fread: unexpected end of file\n"},
        {"image data just past the end", true, 0, "fread: unexpected end of file\n"},
        {"colour map", false, 0xFFFFFF, "fgetc: unexpected end of file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace work;
        PictureFileLayout layout;
        layout.pictures = {small_picture(1)};
        const std::size_t size = build_picture_file(layout).size();
        // Offset 0 in a case stands for the file's own length, which is known only after building
        // it once: 16 + 14 + 7 = 37, the first byte past the end. 0xFFFFFF is the largest value
        // the 24-bit field holds.
        const uint32_t offset = c.offset != 0 ? c.offset : static_cast<uint32_t>(size);
        if (c.data)
            layout.pictures[0].data_offset = offset;
        else
            layout.pictures[0].colour_map_offset = offset;
        const RunResult run = work.run(layout);
        EXPECT_EQ(run.status, picconv_failed);
        EXPECT_EQ(run.err, c.error);
        // Only the first line is compared, because the cases differ after it: the picture's line
        // is printed before its image data is read, but after its colour map is.
        EXPECT_TRUE(run.out.starts_with("Total number of images is 1.\n"));
    }
}

TEST(PicconvFailures, HostileDimensionsAreRefusedBeforeDecoding)
{
    Workspace work;
    PictureFileLayout layout;
    layout.pictures = {small_picture(1), small_picture(2)};
    // 65535 x 65535 is 4,294,836,225 pixels, too many for a signed 32-bit number. The first
    // picture is ordinary and its GIF must survive the refusal of the second.
    layout.pictures[1].width = 65535;
    layout.pictures[1].height = 65535;
    const RunResult run = work.run(layout);
    EXPECT_EQ(run.status, picconv_failed);
    // The report line prints the dimensions as signed numbers.
    EXPECT_EQ(run.out,
              "Total number of images is 2.\n"
              "pic 001   size   2 x   2   16 colours   colour map ------\n"
              "pic 002   size  -1 x  -1   16 colours   colour map ------\n");
    EXPECT_EQ(run.err, "Insufficient memory\n");
    EXPECT_EQ(gif_files(work.dir), std::vector<std::string>{"pix001.gif"});
}

TEST(PicconvFailures, SixteenBitBuildLimits)
{
    // The smallest picture (256 x 256 = 65,536 pixels) and directory (4096 entries) that do not
    // fit one 64 KB segment.
    Workspace work;
    PictureFileLayout big_picture;
    big_picture.pictures = {make_picture(1, 256, 256, std::vector<uint8_t>(65536, 7))};
    const RunResult picture_run = work.run(big_picture);

    PictureFileLayout big_directory;
    for (int i = 0; i < 4096; ++i) {
        big_directory.pictures.push_back(make_picture(1, 1, 1, {0}));
        // Without image data the 4096 entries can share number 1 and no GIF is written, so the run
        // tests the directory alone.
        big_directory.pictures.back().has_data = false;
    }
    const RunResult directory_run = work.run(big_directory);
#ifdef SMALL_MEMORY_MODEL
    EXPECT_EQ(picture_run.status, 255);
    EXPECT_EQ(picture_run.err, "Insufficient memory\n");
    EXPECT_EQ(directory_run.status, 255);
    EXPECT_EQ(directory_run.out, "Total number of images is 4096.\n");
    EXPECT_EQ(directory_run.err, "Insufficient memory\n");
#else
    EXPECT_EQ(picture_run.status, 0);
    EXPECT_EQ(picture_run.err, "");
    EXPECT_EQ(directory_run.status, 0);
    EXPECT_EQ(directory_run.err, "");
#endif
}

TEST(PicconvFailures, TruncatedImageDataKeepsTheFilesWritten)
{
    Workspace work;
    PictureFileLayout layout;
    PictureLayout cut = make_picture(24, 64, 64, noise_pixels(64 * 64, 16, 3));
    // Half the stream still decodes for a while, so the end of the file comes in mid-picture. No
    // pix024.gif may be left behind by it.
    cut.stream.resize(cut.stream.size() / 2);
    // The third picture shares the first one's image data, so the file ends with the cut stream.
    PictureLayout later = make_picture(25, 8, 8, noise_pixels(64, 16, 2));
    later.has_data = false;
    // 16 + 3 x 14 = 58 is the first byte after the three entries, where the first picture's data
    // begins. The third picture could be converted from there, so its missing report line shows
    // that the run stops at the first failure.
    later.data_offset = 16 + 3 * 14;
    layout.pictures = {make_picture(23, 8, 8, noise_pixels(64, 16, 2)), cut, later};
    const RunResult run = work.run(layout);
    EXPECT_EQ(run.status, picconv_failed);
    EXPECT_EQ(run.err, "fread: unexpected end of file\n");
    EXPECT_EQ(run.out,
              "Total number of images is 3.\n"
              "pic 023   size   8 x   8   16 colours   colour map ------\n"
              "pic 024   size  64 x  64   16 colours   colour map ------\n");
    EXPECT_EQ(gif_files(work.dir), std::vector<std::string>{"pix023.gif"});
}

TEST(PicconvFailures, OutputFileThatCannotBeCreated)
{
    Workspace work;
    // A directory under the name of the second GIF makes opening it for writing fail, whatever the
    // user's permissions. The first picture is written by then and the third must not be tried.
    std::filesystem::create_directory(work.dir + "/pix002.gif");
    PictureFileLayout layout;
    layout.pictures = {small_picture(1), small_picture(2), small_picture(3)};
    const RunResult run = work.run(layout);
    EXPECT_EQ(run.status, picconv_failed);
    EXPECT_EQ(run.err, "fopen: Is a directory\n");
    EXPECT_TRUE(file_exists(work.dir + "/pix001.gif"));
    EXPECT_FALSE(file_exists(work.dir + "/pix003.gif"));
}

TEST(PicconvFailures, FullDiskIsAWriteFailure)
{
    if (!file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    Workspace work;
    // The program follows the link when it opens its output, and writes to /dev/full fail with "No
    // space left on device". Should it ever delete an old file before creating the new one, the
    // link would go and this test would no longer reach the device.
    std::filesystem::create_symlink("/dev/full", work.dir + "/pix001.gif");
    PictureFileLayout layout;
    // Noise in 16 colours hardly compresses, so the GIF outgrows the output buffer and a write
    // fails before the file is closed; the accepted messages name fwrite and fputc, not fclose.
    layout.pictures = {make_picture(1, 100, 100, noise_pixels(10000, 16, 9))};
    const RunResult run = work.run(layout);
    EXPECT_EQ(run.status, picconv_failed);
    // Buffered output reaches the device at a block write or at a byte write.
    EXPECT_TRUE(run.err == "fwrite: No space left on device\n" || run.err == "fputc: No space left on device\n")
        << run.err;
}

}  // namespace
