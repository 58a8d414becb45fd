// Damaged grammars that once printed without practical limit: many verbs naming the same
// block of 255 lines, prepositions that are strings without an end bit. The report stays
// within the output bound of the fuzz targets and says why it stopped.
#include <gtest/gtest.h>

#include <string>

#include "../../fuzz/output_bound.h"
#include "../storylib/grammar_stories.h"
#include "program_runner.h"
#include "story_builder.h"
#include "zreport_main.h"

using namespace grammar_stories;

namespace {

constexpr uint32_t shared_block = verb_table + 2 * 300;  // 300 verbs, all naming it
constexpr uint32_t lines_end = shared_block + 1 + 255 * 8;
constexpr uint32_t action_table = lines_end + 16;
constexpr uint32_t preposition_table = action_table + 24;
constexpr uint32_t long_string = 0x1000;

// An Infocom version 3 story whose 300 verbs all name one block of 255 two-object lines
// with the prepositions 0xf0 and 0xf1, both of which are 4 KB of "a" before the word with
// the end bit. (Reported in full, that is 300 * 255 * 2 * 6,144 characters: 940 MB.)
StoryBuilder repeated_block_story()
{
    StoryBuilder story(3, 0x2000);
    story.set_serial("840726");
    story.set_word(header::dynamic_size, verb_table);
    story.place_dictionary(dictionary, "", 7, {{"x", {0x00, 0x00}}});
    for (uint32_t verb = 0; verb < 300; ++verb)
        story.set_word(verb_table + 2 * verb, shared_block);
    story.set_byte(shared_block, 255);
    for (uint32_t line = 0; line < 255; ++line)
        story.set_bytes(shared_block + 1 + 8 * line, {2, 0xf0, 0xf1, 0, 0, 0, 0, 5});
    set_words(story, action_table, {0x100, 0x101, 0x102, 0x103, 0x104, 0x105});
    set_words(story, action_table + 12, {0, 0, 0, 0, 0, 0});
    story.set_word(preposition_table, 2);
    story.set_bytes(preposition_table + 2, {uint8_t(long_string >> 8), uint8_t(long_string), 0xf0,
                                            uint8_t(long_string >> 8), uint8_t(long_string), 0xf1});
    story.place_zchars(long_string, std::vector<uint8_t>(3 * 2048, 6));
    story.finish();
    return story;
}

}  // namespace

TEST(BoundedGrammar, RepeatedBlocksAndLongPrepositionsStopWithinTheBound)
{
    ScratchDir dir;
    StoryBuilder story = repeated_block_story();
    const std::string path = story.write(dir.file("story.z3"));
    const size_t size = read_file(path).size();
    RunResult run = run_in_process(run_zreport, "zreport", {"-g", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "\nFatal: grammar table lists more lines than the story holds\n");
    EXPECT_LE(run.out.size(), output_bound(size));
    // A preposition is a dictionary word: its 4 text bytes, 6 characters, whatever follows.
    const std::string line = "    [02 f0 f1 00 00 00 00 05] \"no-verb aaaaaa OBJ aaaaaa OBJ\"\n";
    EXPECT_NE(run.out.find("\n255. 255 entries, verb =  no-verb\n" + line + line), std::string::npos) << run.out.substr(0, 2000);
    // What is listed fits in the story: 8 bytes a line.
    size_t listed = 0;
    for (size_t at = run.out.find(line); at != std::string::npos; at = run.out.find(line, at + 1))
        ++listed;
    EXPECT_LE(listed * 8, size);
    EXPECT_GE(listed * 8 + 8, story.word_at(header::file_length) * 2u);
}

TEST(BoundedGrammar, VerbNumbersBelowZeroPrintSigned)
{
    // 260 verbs with empty blocks: the verb of index 256 is number -1.
    StoryBuilder story(3, 0x800);
    story.set_serial("840726");
    story.set_word(header::dynamic_size, verb_table);
    story.place_dictionary(dictionary, "", 7, {{"x", {0x00, 0x00}}});
    const uint32_t empty_block = verb_table + 2 * 260;
    for (uint32_t verb = 0; verb < 260; ++verb)
        story.set_word(verb_table + 2 * verb, empty_block);
    story.set_byte(empty_block, 0);
    set_words(story, empty_block + 2, {0x100, 0, 0});
    story.finish();
    ScratchDir dir;
    RunResult run = run_in_process(run_zreport, "zreport", {"-g", story.write(dir.file("story.z3"))});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\n  0. 0 entries, verb =  no-verb\n\n -1. 0 entries, verb =  no-verb\n"
                           "\n -2. 0 entries, verb =  no-verb\n\n -3. 0 entries, verb =  no-verb\n"
                           "\n -4. 0 entries, verb =  no-verb\n\n    **** Verb action routines ****"),
              std::string::npos)
        << run.out.substr(0, 400);
}
