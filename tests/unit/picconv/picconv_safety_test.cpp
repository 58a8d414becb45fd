// The built picconv program where the user's files are at stake: a GIF that would be the
// picture file, a GIF that cannot be written completely, standard output that cannot be
// written, closed standard descriptors, a pipe or a directory as the picture file, a negative
// dimension, and the --help and --version requests.
#include "picconv_run.h"
#include "picture_writer.h"
#include "shell_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class PicconvSafety : public testing::Test {
protected:
    void SetUp() override
    {
        if (!file_exists(picconv_path())) {
            GTEST_SKIP() << "the picconv program is not built at " << picconv_path();
        }
        PictureFileLayout layout;
        layout.pictures = {make_picture(1, 2, 2, {1, 2, 3, 4}), make_picture(2, 3, 1, {5, 6, 7})};
        pictures = build_picture_file(layout);
        write_binary_file(file("pictures.mg1"), pictures);
    }
    std::string file(const std::string& name) const { return scratch.file(name); }
    RunResult run(const std::vector<std::string>& args) const { return run_picconv_program(scratch.path, args); }
    RunResult run_in_shell_here(const std::string& redirection, const std::string& input) const
    {
        return run_in_shell(exec_with(redirection), {picconv_path(), input}, scratch.path);
    }
    const ScratchDir scratch;
    std::vector<uint8_t> pictures;
    const std::string report =
        "Total number of images is 2.\n"
        "pic 001   size   2 x   2   16 colours   colour map ------\n"
        "pic 002   size   3 x   1   16 colours   colour map ------\n";
};

// The GIF of picture 1 or 2 would replace the picture file before picture 2 is read: the run
// is refused once the directory is read, before any GIF is written.
TEST_F(PicconvSafety, GifThatIsThePictureFileIsRefused)
{
    struct Case {
        const char* input;
        const char* err;
    };
    std::filesystem::create_symlink(file("pictures.mg1"), file("pix002.gif"));
    std::filesystem::create_hard_link(file("pictures.mg1"), file("linked.mg1"));
    const Case cases[] = {
        {"pictures.mg1", "pix002.gif: the picture would overwrite the picture file being read\n"},
        {"linked.mg1", "pix002.gif: the picture would overwrite the picture file being read\n"},
        {"pix002.gif", "pix002.gif: the picture would overwrite the picture file being read\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const RunResult result = run({c.input});
        EXPECT_EQ(result.status, picconv_failed);
        EXPECT_EQ(result.out, "Total number of images is 2.\n");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(read_binary_file(file("pictures.mg1")), pictures);
        EXPECT_FALSE(file_exists(file("pix001.gif")));
    }
    // The picture file itself named as the first picture's GIF.
    std::filesystem::remove(file("pix002.gif"));
    std::filesystem::rename(file("pictures.mg1"), file("pix001.gif"));
    const RunResult result = run({"pix001.gif"});
    EXPECT_EQ(result.status, picconv_failed);
    EXPECT_EQ(result.err, "pix001.gif: the picture would overwrite the picture file being read\n");
    EXPECT_EQ(read_binary_file(file("pix001.gif")), pictures);
}

// A small GIF sits in the stream's buffer until the close: on a full device the close is
// where the failure shows.
TEST_F(PicconvSafety, GifThatCannotBeWrittenIsAFailure)
{
    std::filesystem::create_symlink("/dev/full", file("pix001.gif"));
    const RunResult result = run({"pictures.mg1"});
    EXPECT_EQ(result.status, picconv_failed);
    EXPECT_EQ(result.out,
              "Total number of images is 2.\n"
              "pic 001   size   2 x   2   16 colours   colour map ------\n");
    EXPECT_EQ(result.err, "fclose: No space left on device\n");
    EXPECT_FALSE(file_exists(file("pix002.gif")));
}

TEST_F(PicconvSafety, StandardOutputThatCannotBeWrittenIsAFailure)
{
    const RunResult result = run_in_shell_here(">/dev/full", "pictures.mg1");
    EXPECT_EQ(result.status, picconv_failed);
    EXPECT_EQ(result.err, "fwrite: standard output: No space left on device\n");
}

// With descriptor 1 closed, the picture file would be opened on it and the report written
// over it (or refused by it); with 0 or 2 closed, a GIF could take the descriptor.
TEST_F(PicconvSafety, ClosedStandardDescriptorsAreNotTakenByTheFiles)
{
    const std::vector<uint8_t> reference = [&] {
        EXPECT_EQ(run({"pictures.mg1"}).out, report);
        return read_binary_file(file("pix001.gif"));
    }();
    for (const char* redirection : {">&-", "2>&-", "<&-", ">&- 2>&-"}) {
        SCOPED_TRACE(redirection);
        std::filesystem::remove(file("pix001.gif"));
        const RunResult result = run_in_shell_here(redirection, "pictures.mg1");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_binary_file(file("pix001.gif")), reference);
        EXPECT_EQ(read_binary_file(file("pictures.mg1")), pictures);
    }
}

// The pictures are found by position; a pipe is refused and a directory is no picture file,
// both before anything is printed.
TEST_F(PicconvSafety, PipeOrDirectoryIsRefusedBeforeAnyOutput)
{
    const RunResult piped =
        run_in_shell("cat \"$2\" | \"$1\" /dev/stdin", {picconv_path(), "pictures.mg1"}, scratch.path);
    EXPECT_EQ(piped.status, picconv_failed);
    EXPECT_EQ(piped.out, "");
    EXPECT_EQ(piped.err, "/dev/stdin: a pipe, not a picture file: its pictures are read by position\n");
    std::filesystem::create_directory(file("folder"));
    const RunResult folder = run({"folder"});
    EXPECT_EQ(folder.status, picconv_failed);
    EXPECT_EQ(folder.out, "");
    EXPECT_EQ(folder.err, "fopen: Is a directory\n");
    EXPECT_TRUE(gif_files(scratch.path).empty());
}

// The pixel buffer is width x height bytes of the two signed fields: one negative dimension
// makes a negative size, which cannot be allocated.
TEST_F(PicconvSafety, NegativeDimensionIsInsufficientMemory)
{
    struct Case {
        uint16_t width;
        uint16_t height;
        const char* line;
    };
    const Case cases[] = {
        {65535, 2, "pic 001   size  -1 x   2   16 colours   colour map ------\n"},
        {3, 65534, "pic 001   size   3 x  -2   16 colours   colour map ------\n"},
        {32768, 1, "pic 001   size -32768 x   1   16 colours   colour map ------\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PictureFileLayout layout;
        layout.pictures = {make_picture(1, 1, 1, {0})};
        layout.pictures[0].width = c.width;
        layout.pictures[0].height = c.height;
        write_binary_file(file("negative.mg1"), build_picture_file(layout));
        const RunResult result = run({"negative.mg1"});
        EXPECT_EQ(result.status, picconv_failed);
        EXPECT_EQ(result.out, std::string("Total number of images is 1.\n") + c.line);
        EXPECT_EQ(result.err, "Insufficient memory\n");
        EXPECT_FALSE(file_exists(file("pix001.gif")));
    }
}

TEST_F(PicconvSafety, HelpAndVersionAsTheOnlyArgument)
{
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, "usage: " + picconv_path() + " picture-file\n\n"
                        "picconv version 7/2 - convert Infocom MG1/EG1 files to GIF. By Zorvath\n"
                        "Works with V6 Infocom games.\n");
    EXPECT_EQ(help.err, "");
    const RunResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "picconv (zstorytools) " ZTOOLS_VERSION "\n");
    EXPECT_EQ(version.err, "");
    const RunResult two = run({"--help", "--version"});
    EXPECT_EQ(two.status, picconv_failed);
    EXPECT_EQ(two.out, "");
}

}  // namespace
