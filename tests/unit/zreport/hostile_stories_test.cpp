// Damaged and truncated stories through every report: each run ends with status 0 or a
// fatal message, never a crash, a hang or a read outside the story (the suite also runs
// under AddressSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>

#include "../storylib/grammar_stories.h"
#include "fatal.h"
#include "program_runner.h"
#include "story_builder.h"
#include "zreport_main.h"

using namespace grammar_stories;

namespace {

// A complete small version 3 story: objects, the fixed-layout grammar of the grammar
// tests, abbreviations and globals.
StoryBuilder complete_v3_story()
{
    StoryBuilder story = InfocomFixed::build();
    std::vector<ObjectSpec> objects(3);
    objects[0] = {{0x80}, 0, 0, 2, "room", {{2, {1, 2}}}};
    objects[1] = {{}, 1, 3, 0, "lamp", {{5, {7}}}};
    objects[2] = {{}, 1, 0, 0, "box", {}};
    story.place_objects(0x100, {}, objects, 0x100 + 62 + 27);
    story.set_word(header::globals, 0x600);
    story.finish();
    return story;
}

// An Inform version 5 story with grammar version 2 lines and name tables (of Inform 6.05,
// without attribute names, so that they end before the dictionary).
StoryBuilder complete_gv2_story()
{
    StoryBuilder story(5, 0x1000);
    story.set_serial("261222");
    story.set_text(0x3C, "6.05");
    story.place_dictionary(dictionary, ",", 9, {{"push", {0x41, 0xff}}, {"in", {0x08, 0}}});
    story.set_word(header::dynamic_size, verb_table);
    std::vector<ObjectSpec> objects(2);
    objects[0] = {{0x40}, 0, 0, 2, "hall", {{1, {1, 2}}}};
    objects[1] = {{}, 1, 0, 0, "key", {}};
    uint32_t end = story.place_objects(0x100, {}, objects, 0x100 + 126 + 28);
    set_words(story, end, {0, 2, 0, 0});  // class numbers, property names
    uint32_t grammar_end = place_blocks(
        story, {{{0x00, 0x01, 0x01, 0x00, 0x00, 0x42, uint8_t(entry(1, 9, 1) >> 8), uint8_t(entry(1, 9, 1)), 0x86,
                  0x04, 0x02, 15}},
                {{0x04, 0x00, 15}}});
    set_words(story, grammar_end, {0x100, 0x101, 0});
    story.set_word(header::globals, 0x700);
    story.finish();
    return story;
}

// A version 6 story with verb records reached through the dictionary.
StoryBuilder complete_v6_story()
{
    StoryBuilder story(6, 0x1000);
    story.set_serial("880101");
    std::vector<ObjectSpec> objects(2);
    objects[0] = {{0x40}, 0, 0, 2, "hall", {{1, {1, 2}}}};
    objects[1] = {{}, 1, 0, 0, "key", {}};
    story.place_objects(0x800, {}, objects, 0x800 + 126 + 28);
    story.set_word(0x800 - 4, 0x700);
    story.set_word(0x800 - 2, 0x704);
    story.place_dictionary(dictionary, "", 9,
                           {{"look", {0x05, 0x00, 0x01}}, {"take", {0x05, 0x10, 0x01}}, {"in", {0x00, 0x00, 0x08}}});
    set_words(story, 0x500, {1, 0x1111, 0x600, 0});
    set_words(story, 0x510, {0, 0x2222, 0, 0x640});
    set_words(story, 0x600, {2, 0, 0, 0x0011, 1, static_cast<uint16_t>(entry(0, 9, 2)), 0x0022});
    set_words(story, 0x640, {1, 1, 0, 0x0033, static_cast<uint16_t>(entry(0, 9, 2)), 0x0044});
    set_words(story, 0x700, {0x100, 0x101, 0, 0x180});
    story.set_word(header::globals, 0x900);
    story.finish();
    return story;
}

RunResult report_everything(const std::string& path)
{
    return run_in_process(run_zreport, "zreport", {"-f", "-s", path});
}

void expect_clean_end(const RunResult& run, const std::string& what)
{
    EXPECT_TRUE(run.status == 0 || run.status == failure_status) << what << " status " << run.status;
    if (run.status != 0) {
        // The grammar warning may come first.
        std::string err = run.err;
        while (err.rfind("Grammar table illegal size!", 0) == 0)
            err = err.substr(std::strlen("Grammar table illegal size!"));
        EXPECT_TRUE(err.rfind("\nFatal: ", 0) == 0 || err == "Area space exhausted!\n") << what << run.err;
    }
}

}  // namespace

TEST(HostileStories, TheUndamagedStoriesReportCleanly)
{
    ScratchDir dir;
    for (const StoryBuilder& story : {complete_v3_story(), complete_gv2_story(), complete_v6_story()}) {
        RunResult run = report_everything(story.write(dir.file("story")));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
}

TEST(HostileStories, DamagedTablesEndCleanly)
{
    ScratchDir dir;
    std::mt19937 random(20261222);
    const StoryBuilder originals[] = {complete_v3_story(), complete_gv2_story(), complete_v6_story()};
    for (const StoryBuilder& original : originals) {
        for (int round = 0; round < 300; ++round) {
            StoryBuilder story = original;
            int changes = 1 + static_cast<int>(random() % 4);
            std::string what = "round " + std::to_string(round) + ":";
            for (int i = 0; i < changes; ++i) {
                // Mostly the tables, sometimes the header fields these reports read. (Damaged
                // strings without an end bit are decoded on to the story's end, which makes
                // much output and little news: the abbreviation table address is left alone.)
                static constexpr uint32_t header_fields[] = {0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
                                                             0x12, 0x14, 0x16, 0x36, 0x37, 0x3C, 0x3E, 0x3F};
                uint32_t address = random() % 4 == 0 ? header_fields[random() % std::size(header_fields)]
                                                     : 0x100 + random() % 0x800;
                uint8_t value = static_cast<uint8_t>(random());
                story.set_byte(address, value);
                what += ' ';
                what += std::to_string(address);
                what += '=';
                what += std::to_string(value);
            }
            story.set_byte(header::version, original.byte_at(header::version));
            expect_clean_end(report_everything(story.write(dir.file("story"))), what);
        }
    }
}

TEST(HostileStories, DamagedCountsAndPointers)
{
    // Every byte of the dictionary header and first entries, the verb table and the
    // version 6 table pointers, and the header's table addresses, set to extreme values.
    ScratchDir dir;
    std::vector<uint32_t> addresses;
    for (uint32_t a = 0x200; a < 0x210; ++a)
        addresses.push_back(a);
    for (uint32_t a = 0x400; a < 0x410; ++a)
        addresses.push_back(a);
    for (uint32_t a : {0x7FCu, 0x7FDu, 0x7FEu, 0x7FFu, 0x08u, 0x09u, 0x0Au, 0x0Bu, 0x0Eu, 0x0Fu, 0x36u, 0x37u})
        addresses.push_back(a);
    const StoryBuilder originals[] = {complete_v3_story(), complete_gv2_story(), complete_v6_story()};
    for (const StoryBuilder& original : originals) {
        for (uint32_t address : addresses) {
            for (uint8_t value : {uint8_t(0), uint8_t(1), uint8_t(0x7F), uint8_t(0xFF)}) {
                StoryBuilder story = original;
                story.set_byte(address, value);
                expect_clean_end(report_everything(story.write(dir.file("story"))),
                                 "version " + std::to_string(story.version) + " " + std::to_string(address) + "=" +
                                     std::to_string(value));
            }
        }
    }
}

TEST(HostileStories, TruncatedStoriesEndWithTheReadError)
{
    ScratchDir dir;
    StoryBuilder original = complete_v3_story();
    for (uint32_t size : {0x40u, 0x100u, 0x200u, 0x20au, 0x400u, 0x43cu, 0x600u}) {
        StoryBuilder story = original;
        story.bytes.resize(size);
        RunResult run = report_everything(story.write(dir.file("story")));
        expect_clean_end(run, "size " + std::to_string(size));
        EXPECT_EQ(run.status, failure_status) << size;
    }
}
