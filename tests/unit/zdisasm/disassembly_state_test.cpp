#include <gtest/gtest.h>

#include "disassembly_state.h"
#include "zdisasm_fixture.h"

namespace {

using zdisasm_test::code_story;
using zdisasm_test::first_entry;

TEST(DisassemblyState, DictionaryBoundsAndWordEntries)
{
    StoryBuilder story = code_story(5);
    zdisasm_test::ScanSession session(story, true);
    EXPECT_EQ(dictionary_bounds.first_entry, first_entry);
    EXPECT_EQ(dictionary_bounds.entry_length, 9u);
    EXPECT_EQ(dictionary_bounds.entry_count, 2u);
    EXPECT_EQ(dictionary_bounds.entries_end, first_entry + 18);
    EXPECT_TRUE(is_word_entry(first_entry));
    EXPECT_TRUE(is_word_entry(first_entry + 9));
    EXPECT_FALSE(is_word_entry(first_entry + 1));
    EXPECT_FALSE(is_word_entry(first_entry + 18));
    EXPECT_FALSE(is_word_entry(first_entry - 9));
}

TEST(DisassemblyState, LabelsBelongToTheirRoutine)
{
    StoryBuilder story = code_story(3);
    zdisasm_test::ScanSession session(story, true);
    note_label(0x444);  // no current routine: nothing
    EXPECT_TRUE(routine_list.empty());
    note_routine(0x500);
    note_label(0x520);
    note_label(0x510);
    note_label(0x520);
    note_routine(0x400);
    note_label(0x520);
    ASSERT_EQ(routine_list.size(), 2u);
    EXPECT_EQ(routine_list[0].address, 0x400u);
    EXPECT_EQ(routine_list[0].labels.size(), 1u);
    ASSERT_EQ(routine_list[1].labels.size(), 2u);
    EXPECT_EQ(routine_list[1].labels[0].address, 0x510u);
    EXPECT_EQ(routine_list[1].labels[1].address, 0x520u);
    assign_numbers();
    EXPECT_EQ(routine_number_at(0x500, true), 2);
    EXPECT_EQ(label_number_at(0x520, false), 2);
    EXPECT_EQ(label_number_at(0x530, false), 0);
    EXPECT_EQ(routine_number_at(0x400, true), 1);
    EXPECT_EQ(label_number_at(0x520, false), 1);
    EXPECT_EQ(routine_number_at(0x444, false), 0);
}

TEST(DisassemblyState, RoutinesInsideTheDataStretchAreNotNumbered)
{
    StoryBuilder story = code_story(3);
    zdisasm_test::ScanSession session(story, true);
    for (uint32_t address : {0x560u, 0x500u, 0x520u}) {
        note_routine(address);
    }
    code_scan.data_start = 0x510;
    code_scan.data_end = 0x540;
    assign_numbers();
    EXPECT_EQ(routine_number_at(0x500, false), 1);
    EXPECT_EQ(routine_number_at(0x520, false), 0);
    EXPECT_EQ(routine_number_at(0x560, false), 2);
}

TEST(DisassemblyState, MissingLabelsAndRoutinesAreFatalWhenInsisting)
{
    StoryBuilder story = code_story(3);
    zdisasm_test::ScanSession session(story, true);
    note_routine(0x500);
    FatalResult label = capture_run([] { label_number_at(0x504, true); });
    EXPECT_TRUE(label.failed);
    EXPECT_EQ(label.status, 1);
    EXPECT_EQ(label.err, "\nFatal: cannot find label!\n");
    FatalResult routine = capture_run([] { routine_number_at(0x600, true); });
    EXPECT_TRUE(routine.failed);
    EXPECT_EQ(routine.err, "\nFatal: cannot find routine!\n");
}

TEST(DisassemblyState, StringsOnlyBetweenTheCodeAndTheEndOfTheText)
{
    StoryBuilder story = code_story(3);
    zdisasm_test::ScanSession session(story, true);
    add_string(0x600, 1);
    add_string(0x610, 2);
    add_string(0x620, 3);
    code_scan.high = 0x600;
    text_end = 0x620;
    EXPECT_EQ(string_number_at(0x600), 0);
    EXPECT_EQ(string_number_at(0x610), 2);
    EXPECT_EQ(string_number_at(0x612), 0);
    EXPECT_EQ(string_number_at(0x620), 0);
    discard_routines();
    clear_story_state();
    EXPECT_EQ(string_number_at(0x610), 0);
    EXPECT_EQ(text_end, story.bytes.size());
}

}  // namespace
