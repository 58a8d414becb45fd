// Crafted stories with code for the disassembler's tests, and the process-wide state
// set up as the passes expect it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disassembly_state.h"
#include "instruction_decoder.h"
#include "output_formatter.h"
#include "routine_discovery.h"
#include "story_builder.h"
#include "story_session.h"

namespace zdisasm_test {

// Layout of code_story: objects at 0x80 (property tables from 0x1C0), verb table at 0x200
// (empty: no parse tables), dictionary at 0x240 ("lamp" and "take"), code from 0x400.
inline constexpr uint32_t object_table = 0x80;
inline constexpr uint32_t dictionary = 0x240;
inline constexpr uint32_t first_entry = dictionary + 4 + 2;
inline constexpr uint32_t code = 0x400;

inline StoryBuilder code_story(int version, uint32_t size = 0x1000)
{
    StoryBuilder story(version, size);
    story.set_serial("871112");
    story.set_word(header::dynamic_size, 0x200);
    story.set_word(header::globals, 0x220);
    story.set_resident_size(0x400);
    std::vector<ObjectSpec> objects(2);
    objects[0].name = "lamp";
    objects[1].name = "";
    story.place_objects(object_table, {}, objects, 0x1C0);
    story.place_dictionary(dictionary, ".,", version <= 3 ? 7 : 9, {{"lamp", {0x80, 0, 0}}, {"take", {0x41, 1, 0}}});
    story.set_word(header::start_pc, code + 1);
    return story;
}

inline uint32_t entry_length(int version)
{
    return version <= 3 ? 7 : 9;
}

// The story opened and the scan state set for reading a body at `start` (`code` unless
// given).
struct ScanSession {
    OpenStory open;
    ScanSession(const StoryBuilder& story, bool analysis, uint32_t locals = 15, int width = 0, uint32_t start = code)
        : open(story, width)
    {
        reset_disassembly_state();
        clear_discovery_state();
        inform_syntax = false;
        clear_story_state();
        dictionary_bounds = measure_dictionary_bounds();
        code_scan.in_analysis = analysis;
        code_scan.locals_count = locals;
        code_scan.body_start = start;
        code_scan.code_region_start = start;
        code_scan.low = start;
        code_scan.high = start;
        code_scan.pc = start;
    }
    ~ScanSession()
    {
        reset_disassembly_state();
        clear_discovery_state();
        inform_syntax = false;
    }
};

inline void use_alternate_syntax(bool on)
{
    choose_listing_syntax(on ? inform_listing_syntax : plain_listing_syntax);
}

}  // namespace zdisasm_test
