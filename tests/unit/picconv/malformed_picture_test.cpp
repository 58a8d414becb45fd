// picconv on damaged picture files, and on the inputs the fuzz campaigns found: every run
// ends normally or with one of the tool's own failures and messages, and its output stays bounded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hostile_input.h"
#include "picconv_main.h"
#include "picture_writer.h"
#include "program_runner.h"

namespace {

constexpr uint32_t header_size = 16;
constexpr uint32_t entry_size = 14;

struct MalformedPicture {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string required_failure;  // a prefix of standard error when not empty
};

// Three pictures: noise with clear codes, one with a colour map and a transparent colour,
// and one without image data.
std::vector<uint8_t> base_picture_file()
{
    PictureFileLayout layout;
    LzwOptions cleared;
    cleared.clear_after = 300;
    layout.pictures.push_back(make_picture(1, 64, 48, noise_pixels(64 * 48, 16, 1), cleared));
    PictureLayout mapped = make_picture(2, 5, 3, noise_pixels(15, 5, 2));
    mapped.colour_map = ColourMap{3, {10, 20, 30, 40, 50, 60, 70, 80, 90}};
    mapped.flags = 0x3001;
    layout.pictures.push_back(mapped);
    PictureLayout empty;
    empty.number = 3;
    empty.width = 4;
    empty.height = 4;
    empty.has_data = false;
    layout.pictures.push_back(empty);
    return build_picture_file(layout);
}

uint32_t offset24(const std::vector<uint8_t>& bytes, uint32_t at)
{
    return uint32_t{bytes[at]} << 16 | uint32_t{bytes[at + 1]} << 8 | bytes[at + 2];
}

void set_offset24(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value >> 16);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
    bytes[at + 2] = static_cast<uint8_t>(value);
}

void expect_sound_runs(const std::vector<MalformedPicture>& pictures)
{
    ScratchDir dir;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);  // the GIF files land in the scratch directory
    for (const MalformedPicture& picture : pictures) {
        write_binary_file("pictures.mg1", picture.bytes);
        const RunResult run = run_in_process(run_picconv, "picconv", {"pictures.mg1"});
        EXPECT_EQ(judge_hostile_run(Tool::picconv, run, picture.bytes.size()), "") << picture.name;
        if (!picture.required_failure.empty()) {
            EXPECT_EQ(run.status, 1) << picture.name;
            EXPECT_EQ(run.err.rfind(picture.required_failure, 0), 0u) << picture.name << ": " << run.err;
        }
    }
    ASSERT_EQ(chdir(previous), 0);
}

TEST(MalformedPicture, TruncatedFiles)
{
    const std::vector<uint8_t> base = base_picture_file();
    std::vector<MalformedPicture> pictures;
    std::vector<uint32_t> cuts{0, 1, header_size - 1, header_size, header_size + 1};
    for (uint32_t entry = 1; entry <= 3; ++entry)
        cuts.push_back(header_size + entry * entry_size);
    for (uint32_t cut = 512; cut < base.size(); cut += 512)
        cuts.push_back(cut);
    cuts.push_back(static_cast<uint32_t>(base.size()) - 1);
    for (uint32_t cut : cuts) {
        MalformedPicture picture{"cut to " + std::to_string(cut), {base.begin(), base.begin() + cut}, ""};
        if (cut < header_size + 3 * entry_size)
            picture.required_failure = "fgetc: ";  // in the header or the directory
        pictures.push_back(std::move(picture));
    }
    expect_sound_runs(pictures);
}

TEST(MalformedPicture, OffsetsOutOfTheFileIntoTheHeaderOrIntoEachOther)
{
    const std::vector<uint8_t> base = base_picture_file();
    const uint32_t size = static_cast<uint32_t>(base.size());
    std::vector<uint32_t> fields;  // file positions of every entry's two offsets
    for (uint32_t entry = 0; entry < 3; ++entry) {
        fields.push_back(header_size + entry * entry_size + 8);
        fields.push_back(header_size + entry * entry_size + 11);
    }
    std::vector<MalformedPicture> pictures;
    for (uint32_t field : fields) {
        std::vector<uint32_t> values{0, size, size - 1, size + 1, 0xFFFFFF, 4, header_size, header_size + 3};
        for (uint32_t other : fields)
            values.push_back(offset24(base, other));
        for (uint32_t value : values) {
            MalformedPicture picture{"offset at " + std::to_string(field) + " set to " + std::to_string(value), base,
                                     ""};
            set_offset24(picture.bytes, field, value);
            pictures.push_back(std::move(picture));
        }
    }
    expect_sound_runs(pictures);
}

TEST(MalformedPicture, SingleByteChanges)
{
    const std::vector<uint8_t> base = base_picture_file();
    // The count and entry size, every field of the first two entries, the colour map's
    // count byte and the first bytes of the image data.
    std::vector<uint32_t> offsets{4, 5, 8};
    for (uint32_t k = 0; k < 2 * entry_size; ++k)
        offsets.push_back(header_size + k);
    const uint32_t colour_map = offset24(base, header_size + entry_size + 11);
    offsets.push_back(colour_map);
    for (uint32_t entry = 0; entry < 2; ++entry) {
        const uint32_t data = offset24(base, header_size + entry * entry_size + 8);
        for (uint32_t k = 0; k < 4; ++k)
            offsets.push_back(data + k);
    }
    std::vector<MalformedPicture> pictures;
    for (uint32_t offset : offsets) {
        for (uint8_t value : {0x00, 0x01, 0x0C, 0x0E, 0x7F, 0x80, 0xFF}) {
            MalformedPicture picture{"byte " + std::to_string(offset) + " set to " + std::to_string(value), base, ""};
            picture.bytes[offset] = value;
            pictures.push_back(std::move(picture));
        }
    }
    expect_sound_runs(pictures);
}

TEST(FuzzRegressions, PictureInputsFoundByTheCampaignsRunSoundly)
{
    std::vector<MalformedPicture> pictures;
    for (const std::string& input : fuzz_regression_inputs("fuzz_picconv"))
        pictures.push_back({input, read_binary_file(input), ""});
    expect_sound_runs(pictures);
}

}  // namespace
