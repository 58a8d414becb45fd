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
    // Above the last, below it, again (the highest and one below), between two.
    for (uint32_t address : {0x520u, 0x510u, 0x520u, 0x510u, 0x518u}) {
        note_label(address);
    }
    // Each once, in order, before any label of an earlier routine joins them.
    const std::vector<LabelRecord> first_labels{{0x500, 0x510}, {0x500, 0x518}, {0x500, 0x520}};
    EXPECT_EQ(label_list, first_labels);
    note_routine(0x400);
    note_label(0x520);
    ASSERT_EQ(routine_list.size(), 2u);
    EXPECT_EQ(routine_list[0].address, 0x400u);
    EXPECT_EQ(routine_list[1].address, 0x500u);
    assign_numbers();
    // The later routine's labels noted first, the earlier one's go before them.
    const std::vector<LabelRecord> labels{{0x400, 0x520}, {0x500, 0x510}, {0x500, 0x518}, {0x500, 0x520}};
    EXPECT_EQ(label_list, labels);
    EXPECT_EQ(routine_number_at(0x500, true), 2);
    EXPECT_EQ(label_number_at(0x518, false), 2);
    EXPECT_EQ(label_number_at(0x520, false), 3);
    EXPECT_EQ(label_number_at(0x530, false), 0);
    EXPECT_EQ(routine_number_at(0x400, true), 1);
    EXPECT_EQ(label_number_at(0x520, false), 1);
    EXPECT_EQ(routine_number_at(0x444, false), 0);
}

TEST(DisassemblyState, LabelsOfARoutineMadeCurrentAgainGoInOnce)
{
    StoryBuilder story = code_story(3);
    zdisasm_test::ScanSession session(story, true);
    note_routine(0x500);
    note_label(0x520);
    note_label(0x510);
    note_routine(0x600);
    note_label(0x640);
    // The first routine again, as an orphan fragment carries it on, with a routine after
    // it that has labels: a label it has, one between, that one again, one above all.
    note_routine(0x500);
    for (uint32_t address : {0x520u, 0x518u, 0x518u, 0x530u}) {
        note_label(address);
    }
    assign_numbers();
    const std::vector<LabelRecord> labels{{0x500, 0x510}, {0x500, 0x518}, {0x500, 0x520}, {0x500, 0x530}, {0x600, 0x640}};
    EXPECT_EQ(label_list, labels);
    EXPECT_EQ(routine_number_at(0x500, true), 1);
    EXPECT_EQ(label_number_at(0x518, false), 2);
    EXPECT_EQ(label_number_at(0x530, true), 4);
    EXPECT_EQ(routine_number_at(0x600, true), 2);
    EXPECT_EQ(label_number_at(0x640, false), 1);
    EXPECT_EQ(label_number_at(0x530, false), 0);
}

TEST(DisassemblyState, LineQuestionsSeeLabelsAddedAfterAnAnswer)
{
    StoryBuilder story = code_story(3);
    zdisasm_test::ScanSession session(story, true);
    note_routine(0x500);
    note_label(0x520);
    assign_numbers();
    // Ascending lines, as the listing asks: nothing before the label, then the label.
    EXPECT_EQ(label_number_at(0x501, false), 0);
    EXPECT_EQ(label_number_at(0x508, false), 0);
    EXPECT_EQ(label_number_at(0x520, false), 1);
    EXPECT_EQ(label_number_at(0x530, false), 0);
    // A label between the lines already answered, and numbers given afresh.
    note_label(0x508);
    assign_numbers();
    EXPECT_EQ(label_number_at(0x508, false), 1);
    EXPECT_EQ(label_number_at(0x50A, false), 0);
    EXPECT_EQ(label_number_at(0x520, false), 2);
    EXPECT_EQ(label_number_at(0x508, true), 1);
    // Another routine with a label at the same address as a line just answered.
    note_routine(0x600);
    note_label(0x640);
    assign_numbers();
    EXPECT_EQ(label_number_at(0x520, false), 0);
    EXPECT_EQ(label_number_at(0x640, false), 1);
    EXPECT_EQ(routine_number_at(0x500, true), 1);
    EXPECT_EQ(label_number_at(0x520, false), 2);
    EXPECT_EQ(label_number_at(0x640, false), 0);
}

TEST(DisassemblyState, LineAndTargetQuestionsInTheListingsOrderAndOutOfIt)
{
    StoryBuilder story = code_story(3);
    zdisasm_test::ScanSession session(story, true);
    // Routine 0x500 has three labels, 0x600 eight (0x608 to 0x640), 0x700 none.
    note_routine(0x500);
    for (uint32_t address : {0x530u, 0x510u, 0x520u}) {
        note_label(address);
    }
    note_routine(0x600);
    for (uint32_t address = 0x608; address <= 0x640; address += 8) {
        note_label(address);
    }
    note_routine(0x700);
    assign_numbers();
    // In order: the routine whose header is listed (0 keeps the current one), the address,
    // a line's question (false) or an operand's or branch's (true), and the label's number
    // (-1: the look-up is fatal).
    struct Question {
        uint32_t routine;
        uint32_t address;
        bool insist;
        int32_t number;
    };
    const Question questions[] = {
        // Ascending lines before, on and between the labels, at the last one and past it;
        // targets on the line, just after it, further on and behind it.
        {0x500, 0x501, false, 0}, {0, 0x510, false, 1}, {0, 0x520, true, 2}, {0, 0x510, true, 1},
        {0, 0x518, false, 0}, {0, 0x518, true, -1}, {0, 0x520, true, 2}, {0, 0x530, true, 3},
        {0, 0x530, false, 3}, {0, 0x510, true, 1}, {0, 0x534, false, 0}, {0, 0x530, true, 3},
        {0, 0x538, true, -1}, {0, 0x540, false, 0},
        // The address goes back, past the label of the line before and further.
        {0, 0x520, false, 2}, {0, 0x510, false, 1}, {0, 0x520, false, 2}, {0, 0x528, false, 0},
        // Another routine, the one before left at its third label; and back and forth.
        {0x600, 0x601, true, -1}, {0, 0x608, false, 1}, {0, 0x610, true, 2},
        {0x500, 0x530, false, 3}, {0x600, 0x60C, false, 0}, {0, 0x610, false, 2},
        // The last label of a routine followed by none: a look past it reads outside the
        // list (caught by the sanitized build).
        {0, 0x640, false, 8}, {0, 0x640, true, 8}, {0, 0x644, false, 0}, {0, 0x640, true, 8},
        {0, 0x648, true, -1},
        // A routine without labels, the one before left past its last label.
        {0x700, 0x701, false, 0}, {0, 0x701, true, -1},
        // The first routine again, from its header.
        {0x500, 0x500, false, 0}, {0, 0x510, false, 1},
    };
    for (const Question& question : questions) {
        SCOPED_TRACE(testing::Message() << std::hex << question.routine << " " << question.address << " "
                                        << question.insist);
        if (question.routine != 0) {
            ASSERT_NE(routine_number_at(question.routine, true), 0);
        }
        if (question.number >= 0) {
            EXPECT_EQ(label_number_at(question.address, question.insist), question.number);
        } else {
            FatalResult result = capture_run([&] { label_number_at(question.address, true); });
            EXPECT_TRUE(result.failed);
            EXPECT_EQ(result.err, "\nFatal: cannot find label!\n");
        }
    }
}

TEST(DisassemblyState, RoutineLookUpsAmongNeighboursGapsAndAFarOne)
{
    StoryBuilder story = code_story(3);
    zdisasm_test::ScanSession session(story, true);
    // Routines two bytes apart, on and around 512-byte boundaries, a gap of several
    // kilobytes, and a far one.
    const uint32_t routines[] = {0x3FE, 0x400, 0x402, 0x5FE, 0xA00, 0x8000};
    for (uint32_t address : routines) {
        note_routine(address);
    }
    assign_numbers();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(routine_number_at(routines[i], false), i + 1) << std::hex << routines[i];
    }
    for (uint32_t missing : {0u, 0x200u, 0x3FCu, 0x401u, 0x600u, 0x800u, 0x9FEu, 0xA02u, 0x7FFEu, 0x8002u, 0xFFFFFFFFu}) {
        EXPECT_EQ(routine_number_at(missing, false), 0) << std::hex << missing;
    }
    // A routine noted once the numbers are given is found as well.
    note_routine(0x600);
    EXPECT_EQ(routine_number_at(0x600, false), 0);
    assign_numbers();
    EXPECT_EQ(routine_number_at(0x600, false), 5);
    EXPECT_EQ(routine_number_at(0x8000, false), 7);
}

TEST(DisassemblyState, CallsToMoreRoutinesThanAreRememberedAtOnce)
{
    // Thousands of routines four bytes apart, more than the numbers remembered for calls:
    // looked up upwards, downwards and in a stride, with the addresses between them, each
    // answers with its own number however many others were looked up in between.
    StoryBuilder story = code_story(3);
    zdisasm_test::ScanSession session(story, true);
    constexpr uint32_t count = 3000;
    const auto routine_at = [](uint32_t i) { return 0x1000 + 4 * i; };
    for (uint32_t i = 0; i < count; ++i) {
        note_routine(routine_at(i));
    }
    assign_numbers();
    for (int pass = 0; pass < 3; ++pass) {
        for (uint32_t step = 0; step < count; ++step) {
            const uint32_t i = pass == 0 ? step : pass == 1 ? count - 1 - step : step * 7 % count;
            ASSERT_EQ(routine_number_at(routine_at(i), false), static_cast<int32_t>(i + 1)) << pass << " " << i;
            ASSERT_EQ(routine_number_at(routine_at(i) + 2, false), 0) << pass << " " << i;
        }
    }
    // Numbers given afresh are not answered from before.
    note_routine(0x0800);
    assign_numbers();
    EXPECT_EQ(routine_number_at(routine_at(0), false), 2);
    EXPECT_EQ(routine_number_at(routine_at(count - 1), false), static_cast<int32_t>(count + 1));
}

TEST(DisassemblyState, LookUpsFindEveryRecordOfListsOfEveryLength)
{
    // Lists of every length from one to a few dozen, and a long one, noted out of order:
    // each search halves a different sequence of stretches, and every record, every gap
    // between two records and both ends must still answer right.
    for (uint32_t count : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
        SCOPED_TRACE(count);
        StoryBuilder story = code_story(3);
        zdisasm_test::ScanSession session(story, true);
        const auto routine_at = [](uint32_t i) { return 0x1000 + 0x400 * i; };
        const auto label_at = [](uint32_t routine, uint32_t i) { return routine + 0x10 + 4 * i; };
        const auto string_at = [](uint32_t i) { return 0x40000 + 8 * i; };
        // Every other one first, then the rest: most go between two noted before them.
        for (uint32_t pass = 0; pass < 2; ++pass) {
            for (uint32_t i = pass; i < count; i += 2) {
                note_routine(routine_at(count - 1 - i));
                for (uint32_t step = 0; step < 2; ++step) {
                    for (uint32_t j = step; j < count; j += 2) {
                        note_label(label_at(routine_at(count - 1 - i), count - 1 - j));
                    }
                }
            }
        }
        for (uint32_t i = 0; i < count; ++i) {
            add_string(string_at(i), static_cast<int32_t>(i + 1));
        }
        code_scan.high = string_at(0) - 1;
        text_end = string_at(count);
        assign_numbers();
        ASSERT_EQ(routine_list.size(), count);
        // Every routine's labels together and in order, the routines in order.
        ASSERT_EQ(label_list.size(), count * count);
        for (uint32_t i = 0; i < count * count; ++i) {
            const uint32_t routine = routine_at(i / count);
            ASSERT_EQ(label_list[i], (LabelRecord{routine, label_at(routine, i % count)})) << i;
        }
        EXPECT_EQ(routine_number_at(routine_at(0) - 1, false), 0);
        EXPECT_EQ(string_number_at(string_at(0) - 1), 0);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t routine = routine_at(i);
            EXPECT_EQ(routine_number_at(routine + 1, false), 0);
            EXPECT_EQ(string_number_at(string_at(i)), static_cast<int32_t>(i + 1));
            EXPECT_EQ(string_number_at(string_at(i) + 1), 0);
            ASSERT_EQ(routine_number_at(routine, true), static_cast<int32_t>(i + 1));
            EXPECT_EQ(label_number_at(routine, false), 0);
            for (uint32_t j = 0; j < count; ++j) {
                EXPECT_EQ(label_number_at(label_at(routine, j), false), static_cast<int32_t>(j + 1));
                EXPECT_EQ(label_number_at(label_at(routine, j), true), static_cast<int32_t>(j + 1));
                EXPECT_EQ(label_number_at(label_at(routine, j) + 1, false), 0);
            }
        }
        EXPECT_EQ(routine_number_at(routine_at(count), false), 0);
        EXPECT_EQ(routine_number_at(0xFFFFFFFF, false), 0);
        // The listing's order in each routine, made current afresh: lines two labels
        // apart, each past a label it was not asked about, with the label after each as
        // a target; back to the header, then every address to past the last label, one
        // line a byte (as an orphan fragment carries the routine on at higher addresses
        // still); then lines going down.
        const auto number_of_line = [&](uint32_t routine, uint32_t address) {
            const uint32_t offset = address - label_at(routine, 0);
            return address >= label_at(routine, 0) && offset % 4 == 0 && offset / 4 < count
                       ? static_cast<int32_t>(offset / 4 + 1)
                       : 0;
        };
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t routine = routine_at(i);
            ASSERT_EQ(routine_number_at(routine, true), static_cast<int32_t>(i + 1));
            for (uint32_t j = 1; j < count; j += 2) {
                EXPECT_EQ(label_number_at(label_at(routine, j) + 1, false), 0);
                if (j + 1 < count) {
                    EXPECT_EQ(label_number_at(label_at(routine, j + 1), true), static_cast<int32_t>(j + 2));
                }
            }
            for (uint32_t address = routine; address <= label_at(routine, count) + 2; ++address) {
                ASSERT_EQ(label_number_at(address, false), number_of_line(routine, address)) << std::hex << address;
            }
            for (uint32_t address = label_at(routine, count); address >= routine; address -= 2) {
                ASSERT_EQ(label_number_at(address, false), number_of_line(routine, address)) << std::hex << address;
            }
        }
    }
}

TEST(DisassemblyState, RoutinesInsideTheDataStretchAreNotNumbered)
{
    StoryBuilder story = code_story(3);
    zdisasm_test::ScanSession session(story, true);
    // Each with a label of its own.
    for (uint32_t address : {0x560u, 0x500u, 0x520u}) {
        note_routine(address);
        note_label(address + 8);
    }
    code_scan.data_start = 0x510;
    code_scan.data_end = 0x540;
    assign_numbers();
    EXPECT_EQ(routine_number_at(0x500, false), 1);
    EXPECT_EQ(routine_number_at(0x520, false), 0);
    EXPECT_EQ(routine_number_at(0x560, false), 2);
    // The labels of the one in the data are found, without a number.
    EXPECT_EQ(routine_number_at(0x520, true), 0);
    EXPECT_EQ(label_number_at(0x528, true), 0);
    EXPECT_EQ(routine_number_at(0x560, true), 2);
    EXPECT_EQ(label_number_at(0x568, true), 1);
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
