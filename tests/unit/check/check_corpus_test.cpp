// check over the real stories: every one passes, and the copy is the story cut to the length
// its header gives.
#include "check_main.h"
#include "disk_image_builder.h"
#include "program_runner.h"
#include "real_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Joins the bytes at 0x1A and 0x1B, high byte first, and scales by version: 2 for 1 to 3, 4 for 4
// and 5, 8 for anything else, 0 included. In version 5, 0x12 0x34 gives 4,660 * 4 = 18,640 bytes.
uint32_t header_length_in_bytes(const std::vector<uint8_t>& story)
{
    const uint32_t field = static_cast<uint32_t>(story[0x1A] << 8 | story[0x1B]);
    const uint8_t version = story[0];
    const uint32_t scale = version <= 3 && version >= 1 ? 2 : version <= 5 && version >= 4 ? 4 : 8;
    return field * scale;
}

TEST(CheckCorpus, EveryStoryPassesAndItsCopyIsCutToTheHeadersLength)
{
    const std::filesystem::path corpus = ZTOOLS_CORPUS_DIR;
    // An absent corpus skips the test, but a directory without stories fails it below.
    if (corpus.empty() || !std::filesystem::is_directory(corpus)) {
        GTEST_SKIP() << no_corpus_message();
    }
    std::vector<std::filesystem::path> stories;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        // Matches any extension that starts with .z, whatever follows.
        if (entry.path().extension().string().rfind(".z", 0) == 0) {
            stories.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes runs repeatable.
    std::sort(stories.begin(), stories.end());
    ASSERT_FALSE(stories.empty());
    const ScratchDir scratch;

    for (const std::filesystem::path& path : stories) {
        SCOPED_TRACE(path.filename().string());
        const std::vector<uint8_t> story = read_bytes(path.string());
        // A failure here leaves the whole test, so the header fields are not read from a file too
        // short to hold them.
        ASSERT_GE(story.size(), 64u);
        // All stories share this path, so bytes left over from a longer previous copy would show
        // up as a wrong size.
        const std::string copy_path = scratch.file("corpus.copy");
        const RunResult result = run_in_process(run_check, "check", {path.string(), copy_path});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "Checksum OK\n");
        EXPECT_EQ(result.err, "");

        const std::vector<uint8_t> copy = read_bytes(copy_path);
        const uint32_t length = header_length_in_bytes(story);
        ASSERT_LE(length, story.size());
        EXPECT_EQ(copy.size(), length);
        EXPECT_TRUE(std::equal(copy.begin(), copy.end(), story.begin()));
        if (path.filename() == "journey.z6") {
            // Its file holds bytes beyond the length its header gives.
            EXPECT_LT(copy.size(), story.size());
        } else {
            // Any other story with bytes beyond its header length fails here.
            EXPECT_EQ(copy, story);
        }
    }
}

}  // namespace
