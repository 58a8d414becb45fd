// Writes the seed corpora of the fuzz targets, made with the project's own fixture
// builders: make_fuzz_seeds <directory> <sample story> fills <directory>/story, picture,
// check, bootcopy, symbol, and debug (compiler debug files written for the sample story).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "blorb_writer.h"
#include "debug_file_writer.h"
#include "disk_image_builder.h"
#include "picture_writer.h"
#include "story_builder.h"

namespace {

namespace fs = std::filesystem;

// Blorb files: small stories wrapped with every chunk the reader and -b look at, and
// Blorbs whose story is missing or of another kind.
void blorb_seeds(const fs::path& dir)
{
    for (int version : {3, 5, 8}) {
        const std::vector<uint8_t> story = sample_story(version).bytes;
        write_bytes((dir / ("wrapped_v" + std::to_string(version) + ".zblorb")).string(),
                    wrap_story(story, "ZCODE-1-000000").bytes);
    }
    BlorbContents glulx;
    glulx.parts = {{"Exec", 0, "GLUL", text_bytes("Glul")}, {"Pict", 1, "PNG ", text_bytes("png")}};
    write_bytes((dir / "glulx.gblorb").string(), write_blorb(glulx).bytes);
    BlorbContents late_index;
    late_index.before_index = {{"", 0, "AUTH", text_bytes("Someone")}};
    late_index.parts = {{"Exec", 0, "ZCOD", sample_story(5).bytes}};
    write_bytes((dir / "late_index.zblorb").string(), write_blorb(late_index).bytes);
}

void story_seeds(const fs::path& dir)
{
    for (int version = 1; version <= 8; ++version) {
        const StoryBuilder story = sample_story(version);
        story.write((dir / ("sample_v" + std::to_string(version) + ".z")).string());

        // The same story with no length in the header (its size is then counted) and with
        // a resident size of 0 (every page through the cache).
        StoryBuilder unsized = story;
        unsized.set_word(header::file_length, 0);
        unsized.write((dir / ("unsized_v" + std::to_string(version) + ".z")).string());
        StoryBuilder paged = story;
        paged.set_resident_size(0);
        paged.write((dir / ("paged_v" + std::to_string(version) + ".z")).string());
    }
    // Version 5 with a custom alphabet, a header extension with a Unicode table and a
    // terminating characters table.
    StoryBuilder extended = sample_story(5);
    extended.place_alphabet(0x4C0, "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                            " \n0123456789.,!?_#'\"/\\-:()");
    extended.place_unicode_table(0x520, 0x530, {0xE4, 0xF6, 0xFC});
    extended.set_word(header::terminating_keys, 0x540);
    extended.set_bytes(0x540, {129, 133, 255, 0});
    extended.finish();
    extended.write((dir / "extended_v5.z").string());
    blorb_seeds(dir);
}

void picture_seeds(const fs::path& dir)
{
    PictureFileLayout plain;
    plain.pictures.push_back(make_picture(1, 8, 4, noise_pixels(32, 16, 1)));
    PictureLayout mapped = make_picture(2, 5, 3, noise_pixels(15, 5, 2));
    mapped.colour_map = ColourMap{3, {10, 20, 30, 40, 50, 60, 70, 80, 90}};
    mapped.flags = 0x3001;  // transparent colour 3
    plain.pictures.push_back(mapped);
    PictureLayout empty;
    empty.number = 3;
    empty.width = 4;
    empty.height = 4;
    empty.has_data = false;
    plain.pictures.push_back(empty);
    write_binary_file((dir / "three_pictures.mg1").string(), build_picture_file(plain));

    PictureFileLayout short_entries;
    short_entries.entry_size = 12;
    LzwOptions no_clear;
    no_clear.leading_clear = false;
    short_entries.pictures.push_back(make_picture(7, 16, 16, noise_pixels(256, 4, 3), no_clear));
    write_binary_file((dir / "short_entries.eg1").string(), build_picture_file(short_entries));

    // A picture long enough to fill the decoder's string table: with clear codes, and
    // carrying on at 12 bits when full.
    PictureFileLayout full;
    LzwOptions cleared;
    cleared.clear_after = 300;
    full.pictures.push_back(make_picture(10, 64, 64, noise_pixels(4096, 16, 4), cleared));
    LzwOptions frozen;
    frozen.freeze_when_full = true;
    full.pictures.push_back(make_picture(11, 64, 64, noise_pixels(4096, 16, 5), frozen));
    write_binary_file((dir / "full_table.mg1").string(), build_picture_file(full));
}

void check_seeds(const fs::path& dir)
{
    write_bytes((dir / "v3.z3").string(), craft_story(1000, 3, 2));
    write_bytes((dir / "v5.z5").string(), craft_story(2100, 5, 4, 2));
    write_bytes((dir / "v8.z8").string(), craft_story(1600, 8, 8, 3));
    std::vector<uint8_t> unsized = craft_story(700, 3, 2, 4);
    set_story_word(unsized, 0x1A, 0);
    write_bytes((dir / "unsized.z3").string(), unsized);
    std::vector<uint8_t> truncated = craft_story(1500, 5, 4, 5);
    truncated.resize(1100);
    write_bytes((dir / "truncated.z5").string(), truncated);
    write_bytes((dir / "wrapped.zblorb").string(), wrap_story(craft_story(2100, 5, 4, 2), "").bytes);
    std::vector<uint8_t> cut = wrap_story(craft_story(1500, 3, 2, 6), "").bytes;
    cut.erase(cut.end() - 300, cut.end());
    write_bytes((dir / "cut.zblorb").string(), cut);
}

// Four control bytes (start track, failing track and count, BIOS result), then the disk
// from track 0, cut behind the story.
void bootcopy_seeds(const fs::path& dir)
{
    struct Seed {
        const char* name;
        std::size_t story_size;
        int start_track;
        uint8_t failures;  // bits 6-7: failed attempts, bits 0-5: the track
    };
    const Seed seeds[] = {
        {"one_track.img", 3000, 0, 0},
        {"three_tracks.img", 10000, 1, 0},
        {"retried.img", 9000, 2, 0x80 | 3},
        {"disk_error.img", 9000, 0, 0xC0 | 1},
    };
    for (const Seed& seed : seeds) {
        const std::vector<uint8_t> story = craft_story(seed.story_size, 3, 2, 7);
        std::vector<uint8_t> image = build_disk_image(boot_disk_layout, story, seed.start_track);
        const std::size_t tracks = seed.start_track + (seed.story_size + 4095) / 4096;
        image.resize(tracks * 4096);
        std::vector<uint8_t> input{static_cast<uint8_t>(seed.start_track), seed.failures, 0x10, 0x00};
        input.insert(input.end(), image.begin(), image.end());
        write_bytes((dir / seed.name).string(), input);
    }
}

// Debug files for the sample story (its first bytes as their prefix), with records of
// every kind: routines with locals and sequence points at the story's own routines,
// globals in its globals table, names with entities.
void debug_seeds(const fs::path& dir, const fs::path& story_path)
{
    std::FILE* file = std::fopen(story_path.string().c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", story_path.string().c_str());
        std::exit(1);
    }
    std::vector<uint8_t> story(64);
    story.resize(std::fread(story.data(), 1, story.size(), file));
    std::fclose(file);
    const uint32_t globals = story.size() >= 14 ? uint32_t{story[12]} << 8 | story[13] : 0;
    const std::string records =
        debug_source(0, "/home/author/lantern.inf") + debug_source(1, "Parser") +
        debug_routine("Main__", 0x2844, 8) +
        debug_routine("Main", 0x284C, 12, debug_local("x", 1) + debug_point(0x284D, 0, 10) + debug_point(0x2851, 1, 11)) +
        debug_routine("Look&amp;See", 0x2858, 0x2C, debug_local("a", 1) + debug_local("b", 2) + debug_point(0x2859, 0, 20)) +
        debug_global("location", globals) + debug_global("score", globals + 2) + debug_named("object", "Lantern", 3) +
        debug_named("class", "Gadget", 2) + debug_named("attribute", "light", 0) +
        debug_named("property", "name", 1) + debug_named("action", "##Look", 0) +
        debug_named("fake-action", "##LetGo", 4096) + debug_array("buffer", globals + 480, 16) +
        debug_named("constant", "Story", -1) + "<!-- a comment --><![CDATA[text]]>";
    const std::string text = debug_file_text(story, records);
    auto write_text = [&](const char* name, const std::string& contents) {
        std::FILE* out = std::fopen((dir / name).string().c_str(), "wb");
        if (out == nullptr || std::fwrite(contents.data(), 1, contents.size(), out) != contents.size()) {
            std::fprintf(stderr, "cannot write %s\n", name);
            std::exit(1);
        }
        std::fclose(out);
    };
    write_text("lantern.dbg", text);
    write_text("cut.dbg", text.substr(0, text.size() / 2));
    write_text("other_story.dbg", debug_file_text(std::vector<uint8_t>(64, 0), records));
}

// Symbol files: every kind of line, numbers in the three bases, a name too long, a line
// longer than a read.
void symbol_seeds(const fs::path& dir)
{
    const std::string plain = "attribute 3 light\nproperty 0x5 weight\nglobal 010 score\nG 1 turns\n"
                              "label 1 x\nroutine 2 y\nattribute 3 lamp\n";
    const std::string odd = "a -1 minus\np 999 far\ng 0 x extra\n\t a 7 " + std::string(100, 'n') + "\n" +
                            std::string(300, 'w') + " 4 long\r\na 2 cr\r\n";
    write_bytes((dir / "plain.sym").string(), std::vector<uint8_t>(plain.begin(), plain.end()));
    write_bytes((dir / "odd.sym").string(), std::vector<uint8_t>(odd.begin(), odd.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s directory sample-story\n", argv[0]);
        return 1;
    }
    const fs::path root = argv[1];
    for (const char* corpus : {"story", "picture", "check", "bootcopy", "symbol", "debug"})
        fs::create_directories(root / corpus);
    debug_seeds(root / "debug", argv[2]);
    story_seeds(root / "story");
    picture_seeds(root / "picture");
    check_seeds(root / "check");
    bootcopy_seeds(root / "bootcopy");
    symbol_seeds(root / "symbol");
    return 0;
}
