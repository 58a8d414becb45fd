// picconv over the picture files of the folder the build names (ZTOOLS_PICTURES_DIR): every
// file is converted without a crash, the count line gives the header's picture count, and
// every GIF written has the size of a picture in the file's directory.
#include "disk_image_builder.h"
#include "picconv_run.h"
#include "real_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> picture_files()
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ZTOOLS_PICTURES_DIR, error)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".mg1" || extension == ".eg1")
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

unsigned u16le(const std::vector<uint8_t>& bytes, std::size_t at)
{
    return at + 1 < bytes.size() ? bytes[at] | bytes[at + 1] << 8 : 0;
}

// The directory: the picture count at offset 4, the entry size at offset 8, the entries from
// offset 16 (number, width, height, flags, then the image data's 24-bit offset). The sizes
// of the entries with image data.
struct Directory {
    unsigned count = 0;
    unsigned with_data = 0;
    std::set<std::pair<unsigned, unsigned>> sizes;
};

Directory read_directory(const std::vector<uint8_t>& bytes)
{
    Directory directory;
    if (bytes.size() < 16)
        return directory;
    directory.count = u16le(bytes, 4);
    const std::size_t entry_size = bytes[8];
    for (unsigned i = 0; i < directory.count && entry_size >= 11; ++i) {
        const std::size_t at = 16 + i * entry_size;
        if (at + 11 > bytes.size())
            break;
        const unsigned data = bytes[at + 8] << 16 | bytes[at + 9] << 8 | bytes[at + 10];
        if (data != 0) {
            ++directory.with_data;
            directory.sizes.insert({u16le(bytes, at + 2), u16le(bytes, at + 4)});
        }
    }
    return directory;
}

TEST(PicturesFolder, EveryFileConvertsToGifsOfItsDirectorysSizes)
{
    const std::vector<std::string> files = picture_files();
    if (files.empty())
        GTEST_SKIP() << no_pictures_message();
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const Directory directory = read_directory(read_bytes(file));
        ScratchDir scratch;
        const RunResult run = run_picconv_program(scratch.path, {file});
        // A file that ends early fails after its report lines; nothing may crash.
        ASSERT_TRUE(run.status == 0 || run.status == picconv_failed) << run.status << "\n" << run.err;
        if (run.status == 0) {
            EXPECT_EQ(run.err, "");
        }
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
                  "Total number of images is " + std::to_string(directory.count) + ".\n");
        const std::vector<std::string> gifs = gif_files(scratch.path);
        EXPECT_LE(gifs.size(), directory.with_data);
        if (run.status == 0) {
            EXPECT_EQ(gifs.size(), directory.with_data);
        }
        if (!pillow_available())
            continue;
        for (const std::string& gif : gifs) {
            const std::optional<DecodedGif> decoded = decode_with_pillow(scratch.path + "/" + gif);
            ASSERT_TRUE(decoded.has_value()) << gif;
            EXPECT_TRUE(directory.sizes.count({decoded->width, decoded->height})) << gif;
        }
    }
}

} // namespace
