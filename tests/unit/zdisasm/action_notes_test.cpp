// The grammar notes under a routine's header: which lines, in which order.
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_stories.h"
#include "program_runner.h"
#include "zdisasm_main.h"

namespace {

// A version 3 Infocom story with 8-byte grammar lines, where a verb shares the block of
// an earlier verb, so that the lines of one action do not lie in the verb table's order:
//   verb 255 "get"  block at 0x208: "get" (action 2), "get OBJ on OBJ" (action 5)
//   verb 254 "drop" block at 0x219: "drop in OBJ" (action 5)
//   verb 253 "put"  the block of verb 255
//   verb 252 "look" block at 0x222: "look" (action 2)
// Actions 2 and 4 run the routine at 0x294, whose pre-action is also action 5's; action 5
// runs the routine at 0x296. The main routine at 0x288 calls both.
StoryBuilder shared_block_story()
{
    StoryBuilder story(3, 0x298);
    story.set_serial("880101");
    story.set_word(header::globals, 0x100);
    story.set_word(header::object_table, 0x80);
    story.set_word(header::dynamic_size, 0x200);
    const uint16_t blocks[] = {0x208, 0x219, 0x208, 0x222};
    for (uint32_t verb = 0; verb < 4; ++verb)
        story.set_word(0x200 + 2 * verb, blocks[verb]);
    story.set_bytes(0x208, {2, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 0xF0, 0, 0, 0, 0, 5});
    story.set_bytes(0x219, {1, 1, 0xF1, 0, 0, 0, 0, 0, 5});
    story.set_bytes(0x222, {1, 0, 0, 0, 0, 0, 0, 0, 2});
    // One zero byte of padding, then the action and pre-action tables of six actions: the
    // actions without a routine here name 0x200, which holds no code.
    const uint16_t actions[] = {0x100, 0x100, 0x14A, 0x100, 0x14A, 0x14B};
    const uint16_t preactions[] = {0, 0, 0, 0, 0, 0x14A};
    for (uint32_t action = 0; action < 6; ++action) {
        story.set_word(0x22C + 2 * action, actions[action]);
        story.set_word(0x238 + 2 * action, preactions[action]);
    }
    // The prepositions: "on" 240 and "in" 241, numbered by a byte.
    const uint32_t first_entry = 0x250 + 1 + 2 + 1 + 2;
    const uint32_t in = first_entry + 2 * 7;
    const uint32_t on = first_entry + 4 * 7;
    story.set_word(0x244, 2);
    story.set_bytes(0x246, {uint8_t(on >> 8), uint8_t(on), 0xF0, uint8_t(in >> 8), uint8_t(in), 0xF1});
    story.place_dictionary(0x250, ".,", 7,
                           {{"drop", {0x41, 0xFE}},
                            {"get", {0x41, 0xFF}},
                            {"in", {0x08, 0xF1}},
                            {"look", {0x41, 0xFC}},
                            {"on", {0x08, 0xF0}},
                            {"put", {0x41, 0xFD}},
                            {"take", {0x41, 0xFF}}});
    story.set_resident_size(0x288);
    story.set_word(header::start_pc, 0x289);
    // Main routine: CALL 0x294 -> sp; CALL 0x296 -> sp; RTRUE. Then RTRUE and RFALSE.
    story.set_bytes(0x288, {0x00, 0xE0, 0x3F, 0x01, 0x4A, 0x00, 0xE0, 0x3F, 0x01, 0x4B, 0x00, 0xB0});
    story.set_bytes(0x294, {0x00, 0xB0, 0x00, 0xB1});
    story.finish();
    return story;
}

// The lines between a routine's header line and the empty line before its first
// instruction (whose line starts with two spaces and the address, with -n).
std::string notes_after(const std::string& listing, const std::string& header)
{
    const size_t at = listing.find(header + "\n");
    if (at == std::string::npos)
        return "(no " + header + ")";
    const size_t from = at + header.size() + 1;
    if (listing.compare(from, 1, "\n") == 0)
        return "";
    size_t to = listing.find("\n\n  ", from);
    while (to != std::string::npos && !std::isxdigit(static_cast<unsigned char>(listing[to + 4])))
        to = listing.find("\n\n  ", to + 1);
    return listing.substr(from, to - from);
}

// Each action's lines in the order of the verb table, not of their addresses: "put"
// shares the block of "get", which lies before that of "drop", and has its lines under
// its own word. An action without lines leaves an empty line.
TEST(ActionNotes, LinesInVerbTableOrder)
{
    ScratchDir dir;
    const std::string path = shared_block_story().write(dir.file("story.z3"));
    RunResult run = run_in_process(run_zdisasm, "zdisasm", {"-n", path});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(notes_after(run.out, "Routine 294, 0 locals ()"),
              "    Action routine for:\n"
              "        \"get\"\n"
              "        \"put\"\n"
              "        \"look\"\n"
              "\n"
              "    Pre-action routine for:\n"
              "        \"get OBJ on OBJ\"\n"
              "        \"drop in OBJ\"\n"
              "        \"put OBJ on OBJ\"")
        << run.out;
    EXPECT_EQ(notes_after(run.out, "Routine 296, 0 locals ()"),
              "    Action routine for:\n"
              "        \"get OBJ on OBJ\"\n"
              "        \"drop in OBJ\"\n"
              "        \"put OBJ on OBJ\"");
    EXPECT_EQ(notes_after(run.out, "Main routine 288, 0 locals ()"), "");
}

}  // namespace
