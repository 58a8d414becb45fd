#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disassembly_state.h"
#include "instruction_decoder.h"
#include "routine_discovery.h"
#include "zdisasm_fixture.h"

namespace {

using zdisasm_test::code;
using zdisasm_test::code_story;
using zdisasm_test::ScanSession;

// Snapshot of one decoding that outlives its session. Tests may still follow the instruction's
// info pointer afterwards, so that pointer has to refer to data that does not depend on the
// session.
struct Decoded {
    StepResult result;
    DecodedInstruction instruction;
    uint32_t pc;
};

// One instruction from code in a story of the given version; analysis pass with 15 locals
// unless told otherwise.
Decoded decode_bytes(int version, const std::vector<uint8_t>& bytes, bool analysis = true, uint32_t locals = 15)
{
    StoryBuilder story = code_story(version);
    story.set_bytes(code, bytes);
    ScanSession session(story, analysis, locals);
    Decoded decoded;
    decoded.result = decode_instruction(decoded.instruction);
    // The counter is global scan state, so it is copied out here while the session still exists.
    decoded.pc = code_scan.pc;
    return decoded;
}

// One row of the operand table. The types and values lists must have the same length, because the
// check loop runs over types and uses the same index for values. The length counts from the opcode
// through any store byte.
struct OperandCase {
    const char* what;
    int version;
    std::vector<uint8_t> bytes;
    std::vector<OperandType> types;
    std::vector<uint16_t> values;
    uint32_t length;
};

TEST(InstructionDecoder, OperandForms)
{
    using T = OperandType;
    const OperandCase cases[] = {
        {"long form, two small constants", 3, {0x14, 0x01, 0x02, 0x00}, {T::small_constant, T::small_constant}, {1, 2}, 4},
        {"long form, bit 6: first is a variable", 3, {0x54, 0x10, 0x02, 0x00}, {T::variable, T::small_constant}, {0x10, 2}, 4},
        {"long form, bit 5: second is a variable", 3, {0x34, 0x01, 0x11, 0x00}, {T::small_constant, T::variable}, {1, 0x11}, 4},
        {"long form, bits 6 and 5: both are variables", 3, {0x74, 0x10, 0x11, 0x00}, {T::variable, T::variable}, {0x10, 0x11}, 4},
        {"short form, large constant", 3, {0x8C, 0x12, 0x34}, {T::large_constant}, {0x1234}, 3},
        {"short form, small constant", 3, {0x9C, 0x05}, {T::small_constant}, {5}, 2},
        {"short form, variable", 3, {0xAB, 0x03}, {T::variable}, {3}, 2},
        {"short form without operands", 3, {0xBB, 0x01}, {}, {}, 1},
        {"variable form, type byte", 3, {0xE1, 0x1B, 0x12, 0x34, 0x05, 0x00}, {T::large_constant, T::small_constant, T::variable}, {0x1234, 5, 0}, 6},
        {"type byte 0xFF: no operands", 5, {0xF9, 0xFF}, {}, {}, 2},
        {"first omitted type ends the list", 5, {0xF9, 0x3C}, {T::large_constant}, {0}, 2 + 2},
        {"0xEC: type word, third pair omitted", 5, {0xEC, 0x0F, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x00}, {T::large_constant, T::large_constant}, {0x1234, 0x5678}, 8},
        {"0xFA: eight operands from a type word", 5, {0xFA, 0x55, 0x55, 1, 2, 3, 4, 5, 6, 7, 8}, {T::small_constant, T::small_constant, T::small_constant, T::small_constant, T::small_constant, T::small_constant, T::small_constant, T::small_constant}, {1, 2, 3, 4, 5, 6, 7, 8}, 11},
        {"extended: 0xBE, number, type byte", 5, {0xBE, 0x02, 0x5F, 0x01, 0x02, 0x00}, {T::small_constant, T::small_constant}, {1, 2}, 6},
    };
    for (const OperandCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.bytes;
        bytes.resize(bytes.size() + 4, 0);
        // A 0x3C type byte gives one large constant of 0x0000 read from the padding.
        Decoded decoded = decode_bytes(c.version, bytes);
        ASSERT_NE(decoded.result, StepResult::body_failed);
        ASSERT_EQ(decoded.instruction.operand_count, static_cast<int>(c.types.size()));
        for (size_t i = 0; i < c.types.size(); ++i) {
            EXPECT_EQ(decoded.instruction.operands[i].type, c.types[i]) << i;
            EXPECT_EQ(decoded.instruction.operands[i].value, c.values[i]) << i;
        }
        EXPECT_EQ(decoded.pc, code + c.length);
    }
}

TEST(InstructionDecoder, EffectiveOperandKinds)
{
    // INC given the small constant 3 names L02; given the variable 3 it names the variable
    // that L02 holds.
    EXPECT_EQ(decode_bytes(3, {0x95, 0x03}).instruction.operands[0].kind, OperandKind::variable);
    // 0x95 and 0xA5 are the same opcode with different type bits (01 and 10). The kind therefore
    // depends on the encoded operand type as well as on what the opcode expects.
    EXPECT_EQ(decode_bytes(3, {0xA5, 0x03}).instruction.operands[0].kind, OperandKind::indirect_variable);
    // A variable at a number position is read as a variable.
    EXPECT_EQ(decode_bytes(3, {0x54, 0x10, 0x02, 0x00}).instruction.operands[0].kind, OperandKind::variable);
    EXPECT_EQ(decode_bytes(3, {0x14, 0x10, 0x02, 0x00}).instruction.operands[0].kind, OperandKind::address);
    // Operands past the fourth are values; past the opcode's kinds they are unexpected.
    Decoded call = decode_bytes(5, {0xEC, 0x55, 0x5F, 1, 2, 3, 4, 5, 6, 0x00});
    EXPECT_EQ(call.instruction.operands[0].kind, OperandKind::routine);
    // The type word 0x555F holds six 01 pairs and then two omitted ones, so index 5 is the sixth
    // and last operand.
    EXPECT_EQ(call.instruction.operands[5].kind, OperandKind::value);
    Decoded print_char = decode_bytes(5, {0xE5, 0x5F, 0x41, 0x42});
    EXPECT_EQ(print_char.instruction.operands[0].kind, OperandKind::character);
    // The surplus operand is still decoded and counted. Only its kind marks it as one the opcode
    // does not take.
    EXPECT_EQ(print_char.instruction.operands[1].kind, OperandKind::unexpected);
}

TEST(InstructionDecoder, ExtendedFormOnlyFromVersion5)
{
    // In version 4 0xBE is the 0OP opcode 0x0E, not an instruction.
    Decoded v4 = decode_bytes(4, {0xBE, 0x04, 0x5F, 0x01, 0x02, 0x00});
    EXPECT_EQ(v4.result, StepResult::body_failed);
    // 0xBE is 10 11 1110 in binary: short form, type bits 11 for no operand, opcode number 0x0E.
    EXPECT_EQ(v4.instruction.instruction_class, InstructionClass::zero_op);
    Decoded v5 = decode_bytes(5, {0xBE, 0x44, 0x5F, 0x01, 0x02, 0x00});
    EXPECT_EQ(v5.result, StepResult::next_instruction);
    EXPECT_STREQ(v5.instruction.info->name, "SET_FONT");
}

// Expected decoding of one branch field. Offsets 0 and 1 mean return false and return true, and
// are not distances.
struct BranchCase {
    const char* what;
    std::vector<uint8_t> branch;
    bool on_true;
    bool long_branch;
    int32_t offset;
};

TEST(InstructionDecoder, BranchForms)
{
    // Bit 7 of the first byte is the condition, and bit 6 set means a single byte with a six-bit
    // unsigned offset. Otherwise the low six bits and the next byte form a signed 14-bit number:
    // 0x3F 0xFE gives 0x3FFE, which is 16382 - 16384 = -2. The limits are therefore -8192 and
    // 8191.
    const BranchCase cases[] = {
        {"0xC0: short, on true, return false", {0xC0}, true, false, 0},
        {"0x41: short, on false, return true", {0x41}, false, false, 1},
        {"0xC5: short forward", {0xC5}, true, false, 5},
        {"0x3F 0xFE: long, on false, -2", {0x3F, 0xFE}, false, true, -2},
        {"0x80 0x10: long, on true, +16", {0x80, 0x10}, true, true, 16},
        {"0x20 0x00: long, most negative", {0x20, 0x00}, false, true, -8192},
        {"0x1F 0xFF: long, most positive", {0x1F, 0xFF}, false, true, 8191},
    };
    for (const BranchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // JZ #00 and the branch, in the output pass (no checks).
        std::vector<uint8_t> bytes = c.branch;
        // Two bytes are put in front of the branch: the opcode, set on the next line, and its
        // operand, a small constant zero.
        bytes.insert(bytes.begin(), 2, 0x00);
        bytes[0] = 0x90;
        // The far offsets lead well outside this tiny body, so the analysis pass could reject them
        // before the decoded fields were of interest.
        Decoded decoded = decode_bytes(3, bytes, false);
        const DecodedInstruction& instruction = decoded.instruction;
        ASSERT_TRUE(instruction.has_branch);
        EXPECT_EQ(instruction.branch_on_true, c.on_true);
        EXPECT_EQ(instruction.long_branch, c.long_branch);
        EXPECT_EQ(instruction.branch_offset, c.offset);
        EXPECT_EQ(decoded.pc, code + 2 + c.branch.size());
        // Offsets 0 and 1 have no target to compare. For the rest, the target is counted from the
        // end of the branch, less two: 0xC5 ends at code + 3, so its target is code + 3 + 5 - 2 =
        // code + 6.
        if (c.offset > 1 || c.offset < 0) {
            EXPECT_EQ(instruction.branch_target, static_cast<uint32_t>(decoded.pc + c.offset - 2));
        }
    }
}

TEST(InstructionDecoder, LongBackwardBranchLandsFourBytesBeforeItsEnd)
{
    Decoded decoded = decode_bytes(3, {0x90, 0x00, 0x3F, 0xFE}, false);
    // The offset of -2 and the fixed -2 add up to -4. As the instruction is four bytes long, it
    // branches to its own opcode.
    EXPECT_EQ(decoded.instruction.branch_target, decoded.pc - 4);
}

TEST(InstructionDecoder, StoreAndBranchTogether)
{
    // GET_SIBLING #01 -> G00 [TRUE] +5
    Decoded decoded = decode_bytes(3, {0x91, 0x01, 0x10, 0xC5});
    EXPECT_TRUE(decoded.instruction.has_store);
    // The store byte comes before the branch byte. Read the other way round, 0xC5 would become the
    // variable and 0x10 the branch.
    EXPECT_EQ(decoded.instruction.store_variable, 0x10);
    EXPECT_TRUE(decoded.instruction.has_branch);
    EXPECT_EQ(decoded.instruction.branch_offset, 5);
}

TEST(InstructionDecoder, EmbeddedTextIsSkippedUpToItsLastWord)
{
    StoryBuilder story = code_story(3);
    story.set_byte(code, 0xB2);
    // The address returned by place_string is the expected end of the text, so the test does not
    // depend on how many words the string encodes to.
    const uint32_t after = story.place_string(code + 1, "a longer string of text");
    story.set_byte(after, 0xB0);
    ScanSession session(story, true);
    DecodedInstruction instruction;
    EXPECT_EQ(decode_instruction(instruction), StepResult::next_instruction);
    EXPECT_TRUE(instruction.has_text);
    EXPECT_EQ(instruction.text_start, code + 1);
    EXPECT_EQ(code_scan.pc, after);
}

// An instruction placed at a chosen address near a boundary. The address is that of the opcode,
// and the length runs through the last store or text byte.
struct StraddleCase {
    const char* what;
    uint32_t at;
    std::vector<uint8_t> bytes;
    uint32_t length;
};

// The story's bytes come from the resident part and 512-byte pages: an instruction or a
// text that runs from one into the next reads on without a seam.
TEST(InstructionDecoder, InstructionsAndTextAcrossPageBoundaries)
{
    // The resident part ends at 0x400; pages start every 0x200 after it. ADD #01,#02 -> sp
    // and PRINT with three words of text, the last with its top bit set.
    const std::vector<uint8_t> add = {0x14, 0x01, 0x02, 0x00};
    // Only 0x8000 has its top bit set. The words 0x1111 and 0x2222 must not end the text, or the
    // counter would stop early.
    const std::vector<uint8_t> print = {0xB2, 0x11, 0x11, 0x22, 0x22, 0x80, 0x00};
    const StraddleCase cases[] = {
        {"ADD from the resident part into the first page", 0x3FE, add, 4},
        {"ADD with its store byte on the next page", 0x5FD, add, 4},
        {"ADD with its opcode the last byte of a page", 0x5FF, add, 4},
        {"PRINT whose last word is split by the page end", 0x5FC, print, 7},
        {"PRINT whose middle word starts the next page", 0x5FD, print, 7},
        {"PRINT from the resident part into the first page", 0x3FB, print, 7},
    };
    // Both passes read the same bytes and must end at the same address.
    for (bool analysis : {true, false}) {
        for (const StraddleCase& c : cases) {
            SCOPED_TRACE(c.what);
            StoryBuilder story = code_story(3);
            story.set_bytes(c.at, c.bytes);
            ScanSession session(story, analysis, 0);
            // The session starts at code, so the counter and the body start are moved together.
            // The scan then sees a body whose first instruction is at the case's address.
            code_scan.pc = c.at;
            code_scan.body_start = c.at;
            DecodedInstruction instruction;
            EXPECT_EQ(decode_instruction(instruction), StepResult::next_instruction);
            EXPECT_EQ(code_scan.pc, c.at + c.length);
            EXPECT_EQ(instruction.end, c.at + c.length);
            // The first byte tells the two samples apart: 0x14 is ADD, otherwise the row holds
            // PRINT.
            if (c.bytes[0] == 0x14) {
                ASSERT_EQ(instruction.operand_count, 2);
                EXPECT_EQ(instruction.operands[0].value, 1);
                EXPECT_EQ(instruction.operands[1].value, 2);
                // An operand's end address is one past its last byte. For ADD that is the store
                // byte, while the instruction's own end lies one further on.
                EXPECT_EQ(instruction.operands[1].end_address, c.at + 3);
                EXPECT_TRUE(instruction.has_store);
            } else {
                EXPECT_EQ(instruction.text_start, c.at + 1);
            }
        }
    }
}

// One instruction and the number of locals its routine has, with the verdict expected from the
// analysis pass.
struct CheckCase {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t locals;
    bool fails;
};

TEST(InstructionDecoder, AnalysisChecks)
{
    // Variable 0 is the stack, 1 to 15 are locals and 16 upwards are globals, so only numbers from
    // 1 to 15 are compared with the local count. The backward limits are exact. A four-byte JZ
    // with offset -2 lands on code and passes, while -3 lands on code - 1 and fails. JUMP is three
    // bytes long, so -1 gives code + 3 - 1 - 2 = code and passes, and -2 fails.
    const CheckCase cases[] = {
        {"STORE to local 5 with 3 locals", {0x0D, 0x05, 0x00}, 3, true},
        {"STORE to local 5 with 5 locals", {0x0D, 0x05, 0x00}, 5, false},
        {"STORE to global 0", {0x0D, 0x10, 0x00}, 0, false},
        {"STORE to the stack", {0x0D, 0x00, 0x00}, 0, false},
        {"INC of a missing local", {0x95, 0x02}, 1, true},
        {"INC through a variable: not checked", {0xA5, 0x0F}, 0, false},
        {"store byte naming a missing local", {0x08, 0x01, 0x02, 0x04}, 3, true},
        {"store byte naming the last local", {0x08, 0x01, 0x02, 0x03}, 3, false},
        {"store byte naming the stack", {0x08, 0x01, 0x02, 0x00}, 0, false},
        {"reading a missing local as a number", {0x74, 0x01, 0x04, 0x00}, 3, true},
        {"branch to the first instruction", {0x90, 0x00, 0xBF, 0xFE}, 0, false},
        {"branch below the first instruction", {0x90, 0x00, 0xBF, 0xFD}, 0, true},
        {"jump below low", {0x8C, 0xFF, 0xFE}, 0, true},
        {"jump back to low", {0x8C, 0xFF, 0xFF}, 0, false},
        {"branch that returns is never below", {0x90, 0x00, 0x40}, 0, false},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        Decoded decoded = decode_bytes(3, c.bytes, true, c.locals);
        // Only failure or no failure is compared, since a passing row may either continue or end
        // the body.
        EXPECT_EQ(decoded.result == StepResult::body_failed, c.fails);
        // The output pass never checks.
        EXPECT_NE(decode_bytes(3, c.bytes, false, c.locals).result, StepResult::body_failed);
    }
}

TEST(InstructionDecoder, IllegalOpcodeFailsInBothPasses)
{
    // An opcode that does not exist in the story's version cannot be decoded at all, so this
    // failure does not depend on the analysis checks. 0xB5, for one, is SAVE in version 3 but
    // illegal in version 5.
    for (bool analysis : {true, false}) {
        EXPECT_EQ(decode_bytes(3, {0x00, 0x00, 0x00}, analysis).result, StepResult::body_failed);
        EXPECT_EQ(decode_bytes(3, {0xC0, 0xFF}, analysis).result, StepResult::body_failed);
        EXPECT_EQ(decode_bytes(5, {0xB5}, analysis).result, StepResult::body_failed);
    }
}

TEST(InstructionDecoder, CallsWidenTheExtentEvenWhenTheBodyFailsLater)
{
    StoryBuilder story = code_story(3);
    // CALL 0x300 (header 0x600) and CALL 0x1F0 (header 0x3E0), then an illegal opcode.
    story.set_bytes(code, {0x00, 0xE0, 0x3F, 0x03, 0x00, 0x00, 0xE0, 0x3F, 0x01, 0xF0, 0x00, 0x00});
    // A routine header starts with its number of locals, which is at most 15. Both 2 and 0
    // therefore qualify as headers.
    story.set_byte(0x600, 2);
    story.set_byte(0x3E0, 0);
    ScanSession session(story, true, 0);
    // The region is lowered so that 0x3E0 falls inside it. Without this the second call would
    // leave low unchanged.
    code_scan.code_region_start = 0x3C0;
    // The body starts one byte after code, leaving the byte at code as the routine's own header
    // with no locals.
    code_scan.pc = code + 1;
    code_scan.body_start = code + 1;
    EXPECT_EQ(walk_instructions(), StepResult::body_failed);
    // Each call operand is a packed address, doubled in version 3: 0x300 becomes 0x600 and 0x1F0
    // becomes 0x3E0. The range is widened as each call is decoded and stays widened when the body
    // is rejected afterwards.
    EXPECT_EQ(code_scan.high, 0x600u);
    EXPECT_EQ(code_scan.low, 0x3E0u);
}

// A call's routine header is read to widen the extent in the middle of the instruction,
// and that read may refill the very node of the page cache that holds the code. Here the
// code is in page 11, the last page preloaded (pages 2 to 11, with one node free): the
// first call reads page 12 into the free node; the calls after it read pages 10 down to 2
// and page 12 again, all in the cache, which leaves the code's node the least recently
// used; the last call reads page 13 into that node. Its argument and store bytes must
// still be read from the code (page 13 is all zeros there).
TEST(InstructionDecoder, CodeIsReadAfreshAfterACallReadsItsHeader)
{
    constexpr uint32_t body = 0x1600;
    const std::vector<uint32_t> headers = {0x1800, 0x1400, 0x1200, 0x1000, 0xE00, 0xC00,
                                           0xA00,  0x800,  0x600,  0x400,  0x1900, 0x1A00};
    StoryBuilder story = code_story(3, 0x2000);
    std::vector<uint8_t> bytes;
    for (uint32_t header : headers) {
        // CALL header/2, #05 -> G00: large constant, small constant (type byte 0x1F).
        story.set_byte(header, 0);
        const uint16_t packed = static_cast<uint16_t>(header / 2);
        bytes.insert(bytes.end(), {0xE0, 0x1F, static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed), 0x05, 0x10});
    }
    bytes.push_back(0xB0);  // RTRUE
    story.set_bytes(body, bytes);
    story.finish();
    ScanSession session(story, true, 0, 0, body);
    code_scan.code_region_start = 0x400;
    DecodedInstruction instruction;
    StorySpan span;
    for (uint32_t header : headers) {
        SCOPED_TRACE(header);
        ASSERT_EQ(decode_instruction(instruction, span), StepResult::next_instruction);
        ASSERT_EQ(instruction.operand_count, 2);
        EXPECT_EQ(instruction.operands[0].value, header / 2);
        EXPECT_EQ(instruction.operands[1].value, 5);
        EXPECT_EQ(instruction.store_variable, 0x10);
    }
    EXPECT_EQ(code_scan.pc, body + 6 * headers.size());
    EXPECT_EQ(code_scan.high, 0x1A00u);
    EXPECT_EQ(code_scan.low, 0x400u);
}

TEST(InstructionDecoder, CallsDoNotWidenToNonHeadersOrOutsideTheRegion)
{
    StoryBuilder story = code_story(3);
    // CALL 0x300 (header byte 0x20: not a header), CALL 0x1F0 (below the code region).
    story.set_bytes(code, {0xE0, 0x3F, 0x03, 0x00, 0x00, 0xE0, 0x3F, 0x01, 0xF0, 0x00, 0xB0});
    // 0x20 would mean 32 locals, more than a routine can have, so this address is refused.
    story.set_byte(0x600, 0x20);
    story.set_byte(0x3E0, 0);
    ScanSession session(story, true, 0);
    EXPECT_EQ(walk_instructions(), StepResult::body_complete);
    // Both ends still equal code, where the session put them, although the body itself is
    // complete.
    EXPECT_EQ(code_scan.high, code);
    EXPECT_EQ(code_scan.low, code);
}

TEST(InstructionDecoder, BodyEndsAtAStopPastEveryTarget)
{
    StoryBuilder story = code_story(3);
    // JZ #00 [TRUE] +5 (target code+6), RTRUE, NEW_LINE, RTRUE, RFALSE
    story.set_bytes(code, {0x90, 0x00, 0xC5, 0xB0, 0xBB, 0xBB, 0xB0, 0xB1});
    {
        ScanSession session(story, true, 0);
        EXPECT_EQ(walk_instructions(), StepResult::body_complete);
        // The RTRUE at code + 3 leaves the counter at code + 4, short of the target code + 6, so
        // the walk goes on. The one at code + 6 leaves it at code + 7, past the target, and ends
        // the body before RFALSE is read.
        EXPECT_EQ(code_scan.pc, code + 7);
    }
    // Without the branch the body ends at the first RTRUE.
    story.set_bytes(code, {0x90, 0x00, 0xC1, 0xB0, 0xBB, 0xBB, 0xB0, 0xB1});
    {
        // A new session starts over at code, so the far target found by the first walk no longer
        // holds the body open.
        ScanSession session(story, true, 0);
        EXPECT_EQ(walk_instructions(), StepResult::body_complete);
        // 0xC1 means return true and sets no target, so the stop at code + 3 is already past
        // everything.
        EXPECT_EQ(code_scan.pc, code + 4);
    }
}

TEST(InstructionDecoder, RoutineOperandsAreNoTargets)
{
    StoryBuilder story = code_story(3);
    // CALL 0x300 -> sp, RTRUE: the call does not keep the body going.
    story.set_bytes(code, {0xE0, 0x3F, 0x03, 0x00, 0x00, 0xB0, 0xBB});
    // A valid header makes the call an acceptable one, so the result depends only on whether its
    // address counts as a branch target.
    story.set_byte(0x600, 0);
    ScanSession session(story, true, 0);
    EXPECT_EQ(walk_instructions(), StepResult::body_complete);
    // If 0x600 counted as a target, the RTRUE at code + 5 would lie below it and the walk would
    // run on into NEW_LINE.
    EXPECT_EQ(code_scan.pc, code + 6);
}

TEST(InstructionDecoder, LabelsAreNotedForTheCurrentRoutine)
{
    StoryBuilder story = code_story(3);
    // JZ #00 [TRUE] +5, JUMP +2, RTRUE, RTRUE
    story.set_bytes(code, {0x90, 0x00, 0xC5, 0x8C, 0x00, 0x03, 0xB0, 0xB0, 0xB0});
    ScanSession session(story, true, 0);
    note_routine(code - 1);
    EXPECT_EQ(walk_instructions(), StepResult::body_complete);
    ASSERT_EQ(routine_list.size(), 1u);
    assign_numbers();
    const std::vector<LabelRecord> labels{{code - 1, code + 6}, {code - 1, code + 7}};
    EXPECT_EQ(label_list, labels);
}

TEST(InstructionDecoder, BodyRunningOffTheEndOfTheStoryIsAReadError)
{
    StoryBuilder story = code_story(3, 0x404);
    // NEW_LINE, NEW_LINE, then a PRINT whose text never ends.
    story.set_bytes(code, {0xBB, 0xBB, 0xB2, 0x00});
    // The text's first byte is 0x00, so its top bit is clear and no end marker turns up before the
    // story runs out.
    story.finish();
    for (bool analysis : {true, false}) {
        ScanSession session(story, analysis, 0);
        // Running out of story is fatal and is not returned as body_failed, so the walk goes
        // through capture_run, which hands back the status and the error output. The analysis pass
        // uses walk_instructions and the output pass list_instructions, and both must report the
        // same error.
        FatalResult result = capture_run([analysis] { analysis ? walk_instructions() : list_instructions(); });
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "\nFatal: game file read error\n");
    }
}

}  // namespace
