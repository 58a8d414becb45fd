/*
 * Checks lookup_opcode, which maps an instruction class, an opcode number and a story version to
 * the entry holding the name, operand kinds, result and flow. A table of expected rows pins the
 * entries around version changes field by field, and a list of names covers the extended class for
 * versions 5 to 8. Another test goes in through decode_instruction instead, on bytes placed in a
 * built story, to check the number that the decoder hands to the table. The remaining tests cover
 * a class with no table and the table that two classes share.
 */
#include <string>

#include <gtest/gtest.h>

#include "opcode_table.h"
#include "zdisasm_fixture.h"

namespace {

using K = OperandKind;
using R = ResultKind;
using F = FlowKind;
// Fills the operand slots an opcode does not use. All four slots are compared, so a row also
// proves that an entry declares no extra operand: JUMP is a label followed by three of these.
constexpr K no = K::unexpected;

struct Row {
    InstructionClass instruction_class;
    // Variable-form numbers run up to 0x3F: 0x20 and above are opcodes of that form's own, so CALL
    // is 0x20 here, while lower ones repeat the two-operand numbers.
    int number;
    // A row speaks for this one version only. Changes are not always lasting, so both neighbours
    // need rows: PULL takes a variable in version 5, takes an address and stores in 6, and takes a
    // variable again in 7.
    int version;
    const char* name;
    OperandKind kinds[4];
    // Independent of flow: PRINT_RET has text as its result and stop as its flow, so one field
    // cannot be derived from the other.
    ResultKind result;
    FlowKind flow;
};

constexpr InstructionClass two = InstructionClass::two_op;
constexpr InstructionClass one = InstructionClass::one_op;
constexpr InstructionClass zero = InstructionClass::zero_op;
constexpr InstructionClass var = InstructionClass::variable_form;
constexpr InstructionClass ext = InstructionClass::extended;

// Every row that changes with the version, on both sides of the change.
const Row version_rows[] = {
    {one, 0x0F, 1, "NOT", {K::number, no, no, no}, R::store, F::plain},
    {one, 0x0F, 4, "NOT", {K::number, no, no, no}, R::store, F::plain},
    {one, 0x0F, 5, "CALL_1N", {K::routine, no, no, no}, R::none, F::call},
    {one, 0x0F, 8, "CALL_1N", {K::routine, no, no, no}, R::none, F::call},
    {zero, 0x05, 3, "SAVE", {no, no, no, no}, R::branch, F::plain},
    {zero, 0x05, 4, "SAVE", {no, no, no, no}, R::store, F::plain},
    {zero, 0x05, 5, "ILLEGAL", {no, no, no, no}, R::none, F::illegal},
    {zero, 0x06, 1, "RESTORE", {no, no, no, no}, R::branch, F::plain},
    {zero, 0x06, 3, "RESTORE", {no, no, no, no}, R::branch, F::plain},
    {zero, 0x06, 4, "RESTORE", {no, no, no, no}, R::store, F::plain},
    {zero, 0x06, 5, "ILLEGAL", {no, no, no, no}, R::none, F::illegal},
    {zero, 0x09, 4, "POP", {no, no, no, no}, R::none, F::plain},
    {zero, 0x09, 5, "CATCH", {no, no, no, no}, R::store, F::plain},
    {zero, 0x0C, 5, "SHOW_STATUS", {no, no, no, no}, R::none, F::plain},
    {zero, 0x0C, 6, "ILLEGAL", {no, no, no, no}, R::none, F::illegal},
    {zero, 0x0C, 7, "SHOW_STATUS", {no, no, no, no}, R::none, F::plain},
    {zero, 0x0E, 4, "ILLEGAL", {no, no, no, no}, R::none, F::illegal},
    {var, 0x20, 3, "CALL", {K::routine, K::value, K::value, K::value}, R::store, F::call},
    {var, 0x20, 4, "CALL_VS", {K::routine, K::value, K::value, K::value}, R::store, F::call},
    {var, 0x24, 3, "READ", {K::address, K::address, no, no}, R::none, F::plain},
    {var, 0x24, 4, "READ", {K::address, K::address, K::number, K::routine}, R::none, F::plain},
    {var, 0x24, 5, "READ", {K::address, K::address, K::number, K::routine}, R::store, F::plain},
    {var, 0x29, 5, "PULL", {K::variable, no, no, no}, R::none, F::plain},
    {var, 0x29, 6, "PULL", {K::address, no, no, no}, R::store, F::plain},
    {var, 0x29, 7, "PULL", {K::variable, no, no, no}, R::none, F::plain},
    {var, 0x2F, 5, "SET_CURSOR", {K::number, K::number, no, no}, R::none, F::plain},
    {var, 0x2F, 6, "SET_CURSOR", {K::number, K::number, K::number, no}, R::none, F::plain},
    {var, 0x2F, 7, "SET_CURSOR", {K::number, K::number, no, no}, R::none, F::plain},
    {var, 0x3D, 5, "COPY_TABLE", {K::address, K::address, K::number, no}, R::none, F::plain},
    {var, 0x3D, 6, "COPY_TABLE", {K::address, K::number, K::address, no}, R::none, F::plain},
    {var, 0x3D, 7, "COPY_TABLE", {K::address, K::address, K::number, no}, R::none, F::plain},
    // Variable-form numbers below 0x20 are the 2OP opcodes, with up to four operands for JE.
    {var, 0x01, 3, "JE", {K::value, K::value, K::value, K::value}, R::branch, F::plain},
    {two, 0x01, 3, "JE", {K::value, K::value, K::value, K::value}, R::branch, F::plain},
    {two, 0x00, 1, "ILLEGAL", {no, no, no, no}, R::none, F::illegal},
    {var, 0x00, 8, "ILLEGAL", {no, no, no, no}, R::none, F::illegal},
    {two, 0x1D, 5, "ILLEGAL", {no, no, no, no}, R::none, F::illegal},
    {var, 0x3F, 3, "CHECK_ARG_COUNT", {K::number, no, no, no}, R::branch, F::plain},
    {two, 0x19, 5, "CALL_2S", {K::routine, K::value, no, no}, R::store, F::call},
    {one, 0x0C, 3, "JUMP", {K::label, no, no, no}, R::none, F::stop},
    {one, 0x0D, 3, "PRINT_PADDR", {K::packed_string, no, no, no}, R::none, F::plain},
    {zero, 0x03, 3, "PRINT_RET", {no, no, no, no}, R::text, F::stop},
    {one, 0x01, 3, "GET_SIBLING", {K::object, no, no, no}, R::store_branch, F::plain},
    {var, 0x37, 5, "SCAN_TABLE", {K::value, K::address, K::number, K::number}, R::store_branch, F::plain},
    // print_unicode and check_unicode, from the 1.0 standard.
    {ext, 0x0B, 5, "PRINT_UNICODE", {K::number, no, no, no}, R::none, F::plain},
    {ext, 0x0C, 8, "CHECK_UNICODE", {K::number, no, no, no}, R::store, F::plain},
    {ext, 0x0A, 5, "RESTORE_UNDO", {no, no, no, no}, R::store, F::plain},
    {ext, 0x0D, 5, "ILLEGAL", {no, no, no, no}, R::none, F::illegal},
    {ext, 0x0F, 6, "ILLEGAL", {no, no, no, no}, R::none, F::illegal},
    {ext, 0x1C, 6, "PICTURE_TABLE", {K::address, no, no, no}, R::none, F::plain},
    {ext, 0x1D, 6, "ILLEGAL", {no, no, no, no}, R::none, F::illegal},
    {ext, 0x3F, 5, "ILLEGAL", {no, no, no, no}, R::none, F::illegal},
};

TEST(OpcodeTable, RowsThatDependOnTheVersion)
{
    for (const Row& row : version_rows) {
        // The checks below are the same source lines for each row, so only this trace tells which
        // row failed. The class is a scoped enumeration and needs the cast before it can be
        // printed as a number.
        SCOPED_TRACE(std::string(row.name) + " class " + std::to_string(static_cast<int>(row.instruction_class)) +
                     " number " + std::to_string(row.number) + " version " + std::to_string(row.version));
        const OpcodeInfo& info = lookup_opcode(row.instruction_class, row.number, row.version);
        EXPECT_STREQ(info.name, row.name);
        // Operand order matters, not just the set of kinds: COPY_TABLE has address, address,
        // number in version 5 but address, number, address in version 6.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(info.operand_kinds[i], row.kinds[i]) << "operand " << i;
        }
        EXPECT_EQ(info.result, row.result);
        EXPECT_EQ(info.flow, row.flow);
    }
}

// The extended opcodes of versions 5 to 8, 0x00 to 0x1C, by name.
const char* const extended_names[] = {
    "SAVE",          "RESTORE",       "LOG_SHIFT",     "ART_SHIFT",     "SET_FONT",     "DRAW_PICTURE",
    "PICTURE_DATA",  "ERASE_PICTURE", "SET_MARGINS",   "SAVE_UNDO",     "RESTORE_UNDO", "PRINT_UNICODE",
    "CHECK_UNICODE", "ILLEGAL",       "ILLEGAL",       "ILLEGAL",       "MOVE_WINDOW",  "WINDOW_SIZE",
    "WINDOW_STYLE",  "GET_WIND_PROP", "SCROLL_WINDOW", "POP_STACK",     "READ_MOUSE",   "MOUSE_WINDOW",
    "PUSH_STACK",    "PUT_WIND_PROP", "PRINT_FORM",    "MAKE_MENU",     "PICTURE_TABLE",
};

TEST(OpcodeTable, ExtendedOpcodesInEveryLaterVersion)
{
    for (int version = 5; version <= 8; ++version) {
        for (int number = 0; number < 0x40; ++number) {
            // The list has 29 names, for 0x00 to 0x1C, so the comparison also keeps the index
            // inside the array. Numbers 0x0D to 0x0F lie within the list and are spelled out there
            // as ILLEGAL; those from 0x1D to 0x3F get the same name from this fallback.
            const char* expected = number <= 0x1C ? extended_names[number] : "ILLEGAL";
            EXPECT_STREQ(lookup_opcode(ext, number, version).name, expected) << version << " " << number;
        }
    }
}

// The second byte of an extended instruction is masked to six bits, so 0x40-0xFF repeat
// 0x00-0x3F: decoded from bytes, every second byte names the entry of its low six bits.
TEST(OpcodeTable, ExtendedSecondBytesRepeatAbove0x3F)
{
    for (int second = 0; second <= 0xFF; ++second) {
        // 0xBE introduces an extended instruction. The last byte, 0xC1, reads as a one-byte branch
        // on true with offset 1, which means return true, so it names no target address. As an
        // example, second byte 0x4B masks to 0x0B and must decode as PRINT_UNICODE, while 0xDD
        // masks to 0x1D and must be ILLEGAL.
        StoryBuilder story = zdisasm_test::code_story(5);
        // Type byte 0xFF: no operands; then room for a store and branch.
        story.set_bytes(zdisasm_test::code, {0xBE, static_cast<uint8_t>(second), 0xFF, 0x00, 0xC1});
        zdisasm_test::ScanSession session(story, false);
        DecodedInstruction instruction;
        decode_instruction(instruction);
        EXPECT_EQ(instruction.instruction_class, ext);
        EXPECT_EQ(instruction.number, second & 0x3F);
        const int number = second & 0x3F;
        EXPECT_STREQ(instruction.info->name, number <= 0x1C ? extended_names[number] : "ILLEGAL") << second;
    }
}

// The cast makes a class value that has no table. The lookup must stop with a fatal message naming
// the value, and capture_run turns that into a status and text that can be compared.
TEST(OpcodeTable, ClassOutsideTheTableIsFatal)
{
    FatalResult result = capture_run([] { lookup_opcode(static_cast<InstructionClass>(7), 0, 3); });
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "\nFatal: bad class (7)\n");
}

// Every opcode byte of the 2OP table selects the same row in the long and variable forms.
TEST(OpcodeTable, LongAndVariableFormsShareThe2OPTable)
{
    for (int version = 1; version <= 8; ++version) {
        for (int number = 0; number < 0x20; ++number) {
            // Compares addresses, not contents: both classes must return a reference to the very
            // same entry. This holds only while lookup_opcode refers to stored entries; two equal
            // copies of a table would fail here.
            EXPECT_EQ(&lookup_opcode(two, number, version), &lookup_opcode(var, number, version));
        }
    }
}

}  // namespace
