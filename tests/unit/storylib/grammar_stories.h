// Crafted parser tables for the grammar tests, laid out with the shared story builder.
#pragma once

#include <cstdint>
#include <vector>

#include "story_builder.h"

namespace grammar_stories {

constexpr uint32_t dictionary = 0x200;
constexpr uint32_t verb_table = 0x400;

// Address of entry index of a dictionary placed at `dictionary` with the given separators.
constexpr uint32_t entry(uint32_t separators, uint32_t length, uint32_t index)
{
    return dictionary + 1 + separators + 1 + 2 + length * index;
}

// Grammar blocks placed one after the other right after the verb table; returns the
// address after the last block.
inline uint32_t place_blocks(StoryBuilder& story, const std::vector<std::vector<std::vector<uint8_t>>>& blocks)
{
    uint32_t at = verb_table + 2 * static_cast<uint32_t>(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        story.set_word(verb_table + 2 * static_cast<uint32_t>(i), static_cast<uint16_t>(at));
        story.set_byte(at++, static_cast<uint8_t>(blocks[i].size()));
        for (const std::vector<uint8_t>& line : blocks[i]) {
            story.set_bytes(at, line);
            at += static_cast<uint32_t>(line.size());
        }
    }
    return at;
}

inline void set_words(StoryBuilder& story, uint32_t address, const std::vector<uint16_t>& words)
{
    for (size_t i = 0; i < words.size(); ++i)
        story.set_word(address + 2 * static_cast<uint32_t>(i), words[i]);
}

// An Infocom version 3 story with 8-byte lines (parser type 0):
//   verb 255 "get"/"take": "get" (action 2), "get OBJ on OBJ" (action 5)
//   verb 254 "drop": "drop in OBJ" (action 5)
// two zero bytes, then the action table (6 actions), the pre-action table and a preposition
// table of 3-byte entries: 240 "on" (synonym "onto"), 241 "in".
struct InfocomFixed {
    static constexpr uint32_t grammar_end = 0x41E;
    static constexpr uint32_t action_table = 0x420;
    static constexpr uint32_t preaction_table = 0x42C;
    static constexpr uint32_t preposition_table = 0x438;
    static constexpr uint32_t on = entry(2, 7, 3);
    static constexpr uint32_t in = entry(2, 7, 5);

    static StoryBuilder build()
    {
        StoryBuilder story(3, 0x800);
        story.set_serial("840726");
        story.set_word(header::dynamic_size, verb_table);
        story.place_dictionary(dictionary, ".,", 7,
                               {{"get", {0x41, 0xff}},
                                {"take", {0x41, 0xff}},
                                {"drop", {0x41, 0xfe}},
                                {"on", {0x08, 0xf0}},
                                {"onto", {0x08, 0xf0}},
                                {"in", {0x08, 0xf1}}});
        uint32_t end = place_blocks(story, {{{0, 0, 0, 0, 0, 0, 0, 2}, {2, 0, 0xf0, 0, 0, 0, 0, 5}},
                                            {{1, 0xf1, 0, 0, 0, 0, 0, 5}}});
        (void)end;
        set_words(story, action_table, {0x100, 0x101, 0x102, 0x103, 0x104, 0x105});
        set_words(story, preaction_table, {0, 0, 0, 0, 0, 0x180});
        story.set_word(preposition_table, 2);
        story.set_bytes(preposition_table + 2,
                        {uint8_t(on >> 8), uint8_t(on & 0xff), 0xf0, uint8_t(in >> 8), uint8_t(in & 0xff), 0xf1});
        story.finish();
        return story;
    }
};

// An Inform story (serial a date, Inform version in header bytes 60-63) with one verb
// table of the given blocks, the action table right after the grammar and, unless
// grammar version 2, a table of `routines` parsing-routine words and a preposition table.
struct InformTables {
    uint32_t grammar_end;
    uint32_t action_table;
};

inline StoryBuilder inform_story(int version, const char* inform_version,
                                 const std::vector<std::vector<std::vector<uint8_t>>>& blocks,
                                 const std::vector<DictionaryEntry>& words, InformTables* tables = nullptr)
{
    StoryBuilder story(version, 0x1000);
    story.set_serial("261222");
    story.set_text(0x3C, inform_version);
    story.set_word(header::dynamic_size, verb_table);
    story.place_dictionary(dictionary, ".,", version <= 3 ? 7 : 9, words);
    uint32_t end = place_blocks(story, blocks);
    if (tables != nullptr)
        *tables = {end, end};
    return story;
}

}  // namespace grammar_stories
