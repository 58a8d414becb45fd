/*
 * Turns hand-written rows of the instruction set into two levels of lookup. On the first lookup
 * the rows are spread into a table indexed by version, class and opcode number, which
 * lookup_opcode reads. prepare_opcode_map then flattens that table for one version into
 * opcode_map, adding the operand form, flags and operand kinds, so that decoding needs only the
 * opcode byte or the extended number. It therefore has to run before anything is decoded, and
 * again when the version changes. Both levels hold pointers to OpcodeInfo objects with static
 * storage, so these pointers stay valid for the whole run.
 */
#include "opcode_table.h"

#include <array>

#include "fatal.h"

namespace {

using K = OperandKind;
using R = ResultKind;
using F = FlowKind;

// Marks an operand position the opcode does not use. A surplus operand given as a constant keeps
// this kind, but one given as a variable becomes an ordinary variable, because fill_from_info
// treats it like other non-variable kinds.
constexpr K no = K::unexpected;

// One opcode over a range of versions, both ends included. Ranges for the same number must not
// overlap, since resolve lets the later row win; a version that no row covers stays illegal. For
// example, one-operand number 0x0F is NOT in versions 1 to 4 and CALL_1N in 5 to 8.
struct OpcodeRow {
    // Counts from 0 within its own row table and is not the opcode byte; resolve adds the class's
    // offset.
    int number;
    int first_version;
    int last_version;
    // Held by value, and the resolved tables point straight at it, so rows must live in arrays
    // that outlast those tables.
    OpcodeInfo info;
};

// Its flow, not its address, is the mark of an illegal opcode: ILLEGAL_ROW copies this value into
// rows, so illegal entries can point at different objects.
constexpr OpcodeInfo illegal_opcode{"ILLEGAL", {no, no, no, no}, R::none, F::illegal};

// Covers all eight versions. These rows only make the gaps visible in the listing: leaving one out
// gives the same result, because every slot starts as illegal before the rows are applied.
#define ILLEGAL_ROW(n) {n, 1, 8, illegal_opcode}

// Rows of one number that differ by version follow each other in ascending versions.
constexpr OpcodeRow two_op_rows[] = {
    ILLEGAL_ROW(0x00),
    {0x01, 1, 8, {"JE", {K::value, K::value, K::value, K::value}, R::branch, F::plain}},
    {0x02, 1, 8, {"JL", {K::number, K::number, no, no}, R::branch, F::plain}},
    {0x03, 1, 8, {"JG", {K::number, K::number, no, no}, R::branch, F::plain}},
    {0x04, 1, 8, {"DEC_CHK", {K::variable, K::number, no, no}, R::branch, F::plain}},
    {0x05, 1, 8, {"INC_CHK", {K::variable, K::number, no, no}, R::branch, F::plain}},
    {0x06, 1, 8, {"JIN", {K::object, K::object, no, no}, R::branch, F::plain}},
    {0x07, 1, 8, {"TEST", {K::number, K::number, no, no}, R::branch, F::plain}},
    {0x08, 1, 8, {"OR", {K::number, K::number, no, no}, R::store, F::plain}},
    {0x09, 1, 8, {"AND", {K::number, K::number, no, no}, R::store, F::plain}},
    {0x0A, 1, 8, {"TEST_ATTR", {K::object, K::attribute, no, no}, R::branch, F::plain}},
    {0x0B, 1, 8, {"SET_ATTR", {K::object, K::attribute, no, no}, R::none, F::plain}},
    {0x0C, 1, 8, {"CLEAR_ATTR", {K::object, K::attribute, no, no}, R::none, F::plain}},
    {0x0D, 1, 8, {"STORE", {K::variable, K::value, no, no}, R::none, F::plain}},
    {0x0E, 1, 8, {"INSERT_OBJ", {K::object, K::object, no, no}, R::none, F::plain}},
    {0x0F, 1, 8, {"LOADW", {K::address, K::number, no, no}, R::store, F::plain}},
    {0x10, 1, 8, {"LOADB", {K::address, K::number, no, no}, R::store, F::plain}},
    {0x11, 1, 8, {"GET_PROP", {K::object, K::property, no, no}, R::store, F::plain}},
    {0x12, 1, 8, {"GET_PROP_ADDR", {K::object, K::property, no, no}, R::store, F::plain}},
    {0x13, 1, 8, {"GET_NEXT_PROP", {K::object, K::property, no, no}, R::store, F::plain}},
    {0x14, 1, 8, {"ADD", {K::address, K::address, no, no}, R::store, F::plain}},
    {0x15, 1, 8, {"SUB", {K::number, K::number, no, no}, R::store, F::plain}},
    {0x16, 1, 8, {"MUL", {K::number, K::number, no, no}, R::store, F::plain}},
    {0x17, 1, 8, {"DIV", {K::number, K::number, no, no}, R::store, F::plain}},
    {0x18, 1, 8, {"MOD", {K::number, K::number, no, no}, R::store, F::plain}},
    {0x19, 1, 8, {"CALL_2S", {K::routine, K::value, no, no}, R::store, F::call}},
    {0x1A, 1, 8, {"CALL_2N", {K::routine, K::value, no, no}, R::none, F::call}},
    {0x1B, 1, 8, {"SET_COLOUR", {K::number, K::number, no, no}, R::none, F::plain}},
    {0x1C, 1, 8, {"THROW", {K::value, K::number, no, no}, R::none, F::plain}},
    ILLEGAL_ROW(0x1D),
    ILLEGAL_ROW(0x1E),
    ILLEGAL_ROW(0x1F),
};

// JUMP ends the flow but has no branch result: its target is an ordinary operand of kind label,
// not branch data after the operands. The one-operand opcode byte has four bits for the number, so
// 0x0F is the highest that can be reached.
constexpr OpcodeRow one_op_rows[] = {
    {0x00, 1, 8, {"JZ", {K::number, no, no, no}, R::branch, F::plain}},
    {0x01, 1, 8, {"GET_SIBLING", {K::object, no, no, no}, R::store_branch, F::plain}},
    {0x02, 1, 8, {"GET_CHILD", {K::object, no, no, no}, R::store_branch, F::plain}},
    {0x03, 1, 8, {"GET_PARENT", {K::object, no, no, no}, R::store, F::plain}},
    {0x04, 1, 8, {"GET_PROP_LEN", {K::address, no, no, no}, R::store, F::plain}},
    {0x05, 1, 8, {"INC", {K::variable, no, no, no}, R::none, F::plain}},
    {0x06, 1, 8, {"DEC", {K::variable, no, no, no}, R::none, F::plain}},
    {0x07, 1, 8, {"PRINT_ADDR", {K::address, no, no, no}, R::none, F::plain}},
    {0x08, 1, 8, {"CALL_1S", {K::routine, no, no, no}, R::store, F::call}},
    {0x09, 1, 8, {"REMOVE_OBJ", {K::object, no, no, no}, R::none, F::plain}},
    {0x0A, 1, 8, {"PRINT_OBJ", {K::object, no, no, no}, R::none, F::plain}},
    {0x0B, 1, 8, {"RET", {K::value, no, no, no}, R::none, F::stop}},
    {0x0C, 1, 8, {"JUMP", {K::label, no, no, no}, R::none, F::stop}},
    {0x0D, 1, 8, {"PRINT_PADDR", {K::packed_string, no, no, no}, R::none, F::plain}},
    {0x0E, 1, 8, {"LOAD", {K::variable, no, no, no}, R::store, F::plain}},
    {0x0F, 1, 4, {"NOT", {K::number, no, no, no}, R::store, F::plain}},
    {0x0F, 5, 8, {"CALL_1N", {K::routine, no, no, no}, R::none, F::call}},
};

// What follows the opcode can change with the version even when the name does not. SAVE at 0x05
// branches up to version 3, stores in version 4 and is illegal from 5 on, where the extended
// table's SAVE is reached instead. A wrong range here would make the decoder misjudge the
// instruction's length and lose its place in the code.
constexpr OpcodeRow zero_op_rows[] = {
    {0x00, 1, 8, {"RTRUE", {no, no, no, no}, R::none, F::stop}},
    {0x01, 1, 8, {"RFALSE", {no, no, no, no}, R::none, F::stop}},
    {0x02, 1, 8, {"PRINT", {no, no, no, no}, R::text, F::plain}},
    {0x03, 1, 8, {"PRINT_RET", {no, no, no, no}, R::text, F::stop}},
    {0x04, 1, 8, {"NOP", {no, no, no, no}, R::none, F::plain}},
    {0x05, 1, 3, {"SAVE", {no, no, no, no}, R::branch, F::plain}},
    {0x05, 4, 4, {"SAVE", {no, no, no, no}, R::store, F::plain}},
    {0x05, 5, 8, illegal_opcode},
    {0x06, 1, 3, {"RESTORE", {no, no, no, no}, R::branch, F::plain}},
    {0x06, 4, 4, {"RESTORE", {no, no, no, no}, R::store, F::plain}},
    {0x06, 5, 8, illegal_opcode},
    {0x07, 1, 8, {"RESTART", {no, no, no, no}, R::none, F::plain}},
    {0x08, 1, 8, {"RET_POPPED", {no, no, no, no}, R::none, F::stop}},
    {0x09, 1, 4, {"POP", {no, no, no, no}, R::none, F::plain}},
    {0x09, 5, 8, {"CATCH", {no, no, no, no}, R::store, F::plain}},
    {0x0A, 1, 8, {"QUIT", {no, no, no, no}, R::none, F::stop}},
    {0x0B, 1, 8, {"NEW_LINE", {no, no, no, no}, R::none, F::plain}},
    {0x0C, 1, 5, {"SHOW_STATUS", {no, no, no, no}, R::none, F::plain}},
    {0x0C, 6, 6, illegal_opcode},
    {0x0C, 7, 8, {"SHOW_STATUS", {no, no, no, no}, R::none, F::plain}},
    {0x0D, 1, 8, {"VERIFY", {no, no, no, no}, R::branch, F::plain}},
    // From version 5 on the byte 0xBE opens an extended instruction and never gets here.
    ILLEGAL_ROW(0x0E),
    {0x0F, 1, 8, {"PIRACY", {no, no, no, no}, R::branch, F::plain}},
};

// Numbered 0x00-0x1F here; the variable-form opcode numbers are 0x20-0x3F.
constexpr OpcodeRow var_rows[] = {
    {0x00, 1, 3, {"CALL", {K::routine, K::value, K::value, K::value}, R::store, F::call}},
    {0x00, 4, 8, {"CALL_VS", {K::routine, K::value, K::value, K::value}, R::store, F::call}},
    {0x01, 1, 8, {"STOREW", {K::address, K::number, K::value, no}, R::none, F::plain}},
    {0x02, 1, 8, {"STOREB", {K::address, K::number, K::value, no}, R::none, F::plain}},
    {0x03, 1, 8, {"PUT_PROP", {K::object, K::number, K::value, no}, R::none, F::plain}},
    {0x04, 1, 3, {"READ", {K::address, K::address, no, no}, R::none, F::plain}},
    {0x04, 4, 4, {"READ", {K::address, K::address, K::number, K::routine}, R::none, F::plain}},
    {0x04, 5, 8, {"READ", {K::address, K::address, K::number, K::routine}, R::store, F::plain}},
    {0x05, 1, 8, {"PRINT_CHAR", {K::character, no, no, no}, R::none, F::plain}},
    {0x06, 1, 8, {"PRINT_NUM", {K::number, no, no, no}, R::none, F::plain}},
    {0x07, 1, 8, {"RANDOM", {K::number, no, no, no}, R::store, F::plain}},
    {0x08, 1, 8, {"PUSH", {K::value, no, no, no}, R::none, F::plain}},
    {0x09, 1, 5, {"PULL", {K::variable, no, no, no}, R::none, F::plain}},
    {0x09, 6, 6, {"PULL", {K::address, no, no, no}, R::store, F::plain}},
    {0x09, 7, 8, {"PULL", {K::variable, no, no, no}, R::none, F::plain}},
    {0x0A, 1, 8, {"SPLIT_WINDOW", {K::number, no, no, no}, R::none, F::plain}},
    {0x0B, 1, 8, {"SET_WINDOW", {K::number, no, no, no}, R::none, F::plain}},
    {0x0C, 1, 8, {"CALL_VS2", {K::routine, K::value, K::value, K::value}, R::store, F::call}},
    {0x0D, 1, 8, {"ERASE_WINDOW", {K::number, no, no, no}, R::none, F::plain}},
    {0x0E, 1, 8, {"ERASE_LINE", {K::number, no, no, no}, R::none, F::plain}},
    {0x0F, 1, 5, {"SET_CURSOR", {K::number, K::number, no, no}, R::none, F::plain}},
    {0x0F, 6, 6, {"SET_CURSOR", {K::number, K::number, K::number, no}, R::none, F::plain}},
    {0x0F, 7, 8, {"SET_CURSOR", {K::number, K::number, no, no}, R::none, F::plain}},
    {0x10, 1, 8, {"GET_CURSOR", {K::address, no, no, no}, R::none, F::plain}},
    {0x11, 1, 8, {"SET_TEXT_STYLE", {K::text_style, no, no, no}, R::none, F::plain}},
    {0x12, 1, 8, {"BUFFER_MODE", {K::number, no, no, no}, R::none, F::plain}},
    {0x13, 1, 8, {"OUTPUT_STREAM", {K::stream, K::address, K::number, no}, R::none, F::plain}},
    {0x14, 1, 8, {"INPUT_STREAM", {K::number, no, no, no}, R::none, F::plain}},
    {0x15, 1, 8, {"SOUND_EFFECT", {K::number, K::number, K::number, K::routine}, R::none, F::plain}},
    {0x16, 1, 8, {"READ_CHAR", {K::number, K::number, K::routine, no}, R::store, F::plain}},
    {0x17, 1, 8, {"SCAN_TABLE", {K::value, K::address, K::number, K::number}, R::store_branch, F::plain}},
    {0x18, 1, 8, {"NOT", {K::number, no, no, no}, R::store, F::plain}},
    {0x19, 1, 8, {"CALL_VN", {K::routine, K::value, K::value, K::value}, R::none, F::call}},
    {0x1A, 1, 8, {"CALL_VN2", {K::routine, K::value, K::value, K::value}, R::none, F::call}},
    {0x1B, 1, 8, {"TOKENISE", {K::address, K::address, K::address, K::number}, R::none, F::plain}},
    {0x1C, 1, 8, {"ENCODE_TEXT", {K::address, K::number, K::number, K::address}, R::none, F::plain}},
    {0x1D, 1, 5, {"COPY_TABLE", {K::address, K::address, K::number, no}, R::none, F::plain}},
    {0x1D, 6, 6, {"COPY_TABLE", {K::address, K::number, K::address, no}, R::none, F::plain}},
    {0x1D, 7, 8, {"COPY_TABLE", {K::address, K::address, K::number, no}, R::none, F::plain}},
    {0x1E, 1, 8, {"PRINT_TABLE", {K::address, K::number, K::number, K::number}, R::none, F::plain}},
    {0x1F, 1, 8, {"CHECK_ARG_COUNT", {K::number, no, no, no}, R::branch, F::plain}},
};

// Only numbers 0x00-0x1C have instructions; 0x1D-0x3F are illegal (filled in below).
// 0x0B and 0x0C are print_unicode and check_unicode of the 1.0 standard: Inform 6
// emits them for Unicode output, so a table without them would turn such routines
// into data.
constexpr OpcodeRow extended_rows[] = {
    {0x00, 1, 8, {"SAVE", {K::address, K::number, K::address, no}, R::store, F::plain}},
    {0x01, 1, 8, {"RESTORE", {K::address, K::number, K::address, no}, R::store, F::plain}},
    {0x02, 1, 8, {"LOG_SHIFT", {K::number, K::number, no, no}, R::store, F::plain}},
    {0x03, 1, 8, {"ART_SHIFT", {K::number, K::number, no, no}, R::store, F::plain}},
    {0x04, 1, 8, {"SET_FONT", {K::number, K::number, no, no}, R::store, F::plain}},
    {0x05, 1, 8, {"DRAW_PICTURE", {K::number, K::number, K::number, no}, R::none, F::plain}},
    {0x06, 1, 8, {"PICTURE_DATA", {K::number, K::address, no, no}, R::branch, F::plain}},
    {0x07, 1, 8, {"ERASE_PICTURE", {K::number, K::number, K::number, no}, R::none, F::plain}},
    {0x08, 1, 8, {"SET_MARGINS", {K::number, K::number, K::number, no}, R::none, F::plain}},
    {0x09, 1, 8, {"SAVE_UNDO", {no, no, no, no}, R::store, F::plain}},
    {0x0A, 1, 8, {"RESTORE_UNDO", {no, no, no, no}, R::store, F::plain}},
    {0x0B, 1, 8, {"PRINT_UNICODE", {K::number, no, no, no}, R::none, F::plain}},
    {0x0C, 1, 8, {"CHECK_UNICODE", {K::number, no, no, no}, R::store, F::plain}},
    ILLEGAL_ROW(0x0D),
    ILLEGAL_ROW(0x0E),
    ILLEGAL_ROW(0x0F),
    {0x10, 1, 8, {"MOVE_WINDOW", {K::number, K::number, K::number, no}, R::none, F::plain}},
    {0x11, 1, 8, {"WINDOW_SIZE", {K::number, K::number, K::number, no}, R::none, F::plain}},
    {0x12, 1, 8, {"WINDOW_STYLE", {K::number, K::number, K::number, no}, R::none, F::plain}},
    {0x13, 1, 8, {"GET_WIND_PROP", {K::number, K::number, no, no}, R::store, F::plain}},
    {0x14, 1, 8, {"SCROLL_WINDOW", {K::number, K::number, no, no}, R::none, F::plain}},
    {0x15, 1, 8, {"POP_STACK", {K::number, K::address, no, no}, R::none, F::plain}},
    {0x16, 1, 8, {"READ_MOUSE", {K::address, no, no, no}, R::none, F::plain}},
    {0x17, 1, 8, {"MOUSE_WINDOW", {K::number, no, no, no}, R::none, F::plain}},
    {0x18, 1, 8, {"PUSH_STACK", {K::number, K::address, no, no}, R::branch, F::plain}},
    {0x19, 1, 8, {"PUT_WIND_PROP", {K::number, K::number, K::value, no}, R::none, F::plain}},
    {0x1A, 1, 8, {"PRINT_FORM", {K::address, no, no, no}, R::none, F::plain}},
    {0x1B, 1, 8, {"MAKE_MENU", {K::number, K::address, no, no}, R::branch, F::plain}},
    {0x1C, 1, 8, {"PICTURE_TABLE", {K::address, no, no, no}, R::none, F::plain}},
};

#undef ILLEGAL_ROW

// One resolved table per version: [version][class][number], so that the decoder's
// lookup is a plain index.
struct ResolvedTables {
    // Nine versions so that 1 to 8 index directly, with slot 0 unused; five for the values of
    // InstructionClass; 64 for the widest class, whose numbers run to 0x3F.
    std::array<std::array<std::array<const OpcodeInfo*, 64>, 5>, 9> entries{};
};

// Writes the rows of one class into the tables for the versions they cover, replacing what is
// there. The array length is deduced, so adding a row needs no count changed. Nothing checks the
// index: row number plus number_offset must stay below 64.
template <std::size_t n>
void resolve(ResolvedTables& tables, InstructionClass instruction_class, const OpcodeRow (&rows)[n],
             int number_offset)
{
    // All versions are resolved at once, so the tables do not depend on the open story and never
    // need rebuilding.
    for (int version = 1; version <= 8; ++version) {
        for (const OpcodeRow& row : rows) {
            // For PULL, number 0x09 of var_rows, version 5 matches only the row for 1 to 5,
            // version 6 only the middle row, which stores, and version 7 only the last.
            if (version >= row.first_version && version <= row.last_version) {
                tables.entries[version][static_cast<int>(instruction_class)][row.number + number_offset] =
                    &row.info;
            }
        }
    }
}

// Built on the first call and constant afterwards; the language guarantees that a local static is
// initialised once, even when several threads arrive together.
const ResolvedTables& resolved_tables()
{
    static const ResolvedTables tables = [] {
        ResolvedTables built;
        // This must come before the calls to resolve. The pointers start out null and
        // lookup_opcode dereferences them unchecked, so each slot needs a target even if no row
        // names it; filling afterwards would wipe out the rows.
        for (auto& per_version : built.entries) {
            for (auto& per_class : per_version) {
                per_class.fill(&illegal_opcode);
            }
        }
        resolve(built, InstructionClass::two_op, two_op_rows, 0);
        resolve(built, InstructionClass::one_op, one_op_rows, 0);
        resolve(built, InstructionClass::zero_op, zero_op_rows, 0);
        // Variable-form numbers 0x00-0x1F are the two-operand opcodes with a type byte. Byte 0xC1
        // gives number 0x01, the same JE as byte 0x01, but with room for up to four operands,
        // which is why its row lists four kinds.
        resolve(built, InstructionClass::variable_form, two_op_rows, 0);
        // Shifts the rows into the upper half, clear of the two-operand ones: CALL in row 0x00
        // lands at 0x20, which is what byte 0xE0 gives under the mask 0x3F.
        resolve(built, InstructionClass::variable_form, var_rows, 0x20);
        resolve(built, InstructionClass::extended, extended_rows, 0);
        return built;
    }();
    return tables;
}

}  // namespace

// Returns a reference into static data, so callers may keep its address, as prepare_opcode_map
// does. A class outside 0 to 4 is reported as fatal, while a version or number out of range simply
// yields an illegal opcode.
const OpcodeInfo& lookup_opcode(InstructionClass instruction_class, int number, int version)
{
    const int class_value = static_cast<int>(instruction_class);
    if (class_value < 0 || class_value > 4) {
        fatal_format<"\nFatal: bad class (%d)\n">(class_value);
    }
    // Guards the array index only. A number that fits but that its class does not use, such as
    // 0x20 for one_op, passes here and finds the illegal entry put there by the initial fill.
    if (version < 1 || version > 8 || number < 0 || number > 63) {
        return illegal_opcode;
    }
    return *resolved_tables().entries[version][class_value][number];
}

// Until prepare_opcode_map has run, the info pointers in here are null.
OpcodeMap opcode_map;

namespace {

// The parts of an entry that follow from its opcode.
void fill_from_info(OpcodeEntry& entry)
{
    // The caller must have set entry.info already; everything below is derived from it.
    const ResultKind result = entry.info->result;
    entry.flags = 0;
    // Flags combine: GET_CHILD both stores and branches, giving 1 + 2 = 3, and PRINT_RET has text
    // and stops, giving 4 + 8 = 12.
    if (result == ResultKind::store || result == ResultKind::store_branch) {
        entry.flags |= entry_stores;
    }
    if (result == ResultKind::branch || result == ResultKind::store_branch) {
        entry.flags |= entry_branches;
    }
    if (result == ResultKind::text) {
        entry.flags |= entry_has_text;
    }
    // Only stop and illegal flows become flags. A call sets none, so code that has to recognise
    // one must look at info->flow.
    if (entry.info->flow == FlowKind::stop) {
        entry.flags |= entry_stops;
    }
    if (entry.info->flow == FlowKind::illegal) {
        entry.flags |= entry_illegal;
    }
    // Eight positions because a type word can describe that many operands, while a row lists only
    // four. For CALL_VS2, position 0 is a routine, 1 to 3 are values from the row, and 4 to 7 are
    // values by default; reading the row past index 3 would overrun its array.
    for (int index = 0; index < 8; ++index) {
        const OperandKind table_kind = index <= 3 ? entry.info->operand_kinds[index] : OperandKind::value;
        // For INC, a constant 5 means variable 5 itself, while an operand of variable type holds
        // the number of the variable to change, hence indirect_variable. For ADD, an operand of
        // variable type is just read, so its address kind gives way to variable.
        const OperandKind as_variable =
            table_kind == OperandKind::variable ? OperandKind::indirect_variable : OperandKind::variable;
        // Every kind comes from the rows above: a kind outside the enumeration would be a
        // row written wrongly, caught here once a story rather than once an operand.
        for (OperandKind kind : {table_kind, as_variable}) {
            // The cast turns a negative kind into a large number, so one comparison covers both
            // ends. 14 is attribute, the last enumerator: a kind added after it needs this limit
            // raised too.
            if (static_cast<unsigned>(kind) > 14) {
                fatal_format<"\nFatal: bad operand type (%d)\n">(static_cast<int>(kind));
            }
        }
        entry.operand_kinds[0][index] = static_cast<uint8_t>(table_kind);
        entry.operand_kinds[1][index] = static_cast<uint8_t>(as_variable);
    }
}

}  // namespace

// Overwrites all 256 byte entries and all 64 extended ones, so nothing from an earlier version
// survives. The extended entries are filled below version 5 as well, but there no opcode byte has
// the extended form that leads to them.
void prepare_opcode_map(int version)
{
    // Operand type codes, two bits each, as in a type byte. Code 3 means no operand, which is why
    // unused positions below are padded with one bits.
    constexpr uint8_t small_constant = 1;
    constexpr uint8_t variable = 2;
    // An int, because a uint8_t would wrap from 0xFF to 0 and the loop would never end.
    for (int byte = 0; byte <= 0xFF; ++byte) {
        OpcodeEntry entry{};
        // Has to be tested first, since 0xBE also lies in the zero-operand range. Before version 5
        // it falls through to that branch and becomes number 0x0E, an illegal row.
        if (version >= 5 && byte == 0xBE) {
            entry.instruction_class = InstructionClass::extended;
            entry.form = OperandForm::extended;
        } else if (byte <= 0x7F) {
            entry.instruction_class = InstructionClass::two_op;
            entry.number = static_cast<uint8_t>(byte & 0x1F);
            entry.form = OperandForm::fixed;
            // Bit 6 gives the type of the first operand and bit 5 that of the second. Byte 0x54 is
            // number 0x14, ADD, with a variable and then a small constant: 2 << 6 | 1 << 4 | 0x0F
            // makes 0x9F.
            const uint8_t first = (byte & 0x40) ? variable : small_constant;
            const uint8_t second = (byte & 0x20) ? variable : small_constant;
            entry.fixed_types = static_cast<uint8_t>(first << 6 | second << 4 | 0x0F);
        } else if (byte <= 0xAF) {
            entry.instruction_class = InstructionClass::one_op;
            entry.number = static_cast<uint8_t>(byte & 0x0F);
            entry.form = OperandForm::fixed;
            // Bits 4 and 5 are already a type code and only move to the top: 0xA0 gives 2, a
            // variable, and so 0xBF. Code 3 cannot occur here, because those bytes begin at 0xB0
            // and belong to the next branch.
            entry.fixed_types = static_cast<uint8_t>(((byte >> 4) & 3) << 6 | 0x3F);
        } else if (byte <= 0xBF) {
            entry.instruction_class = InstructionClass::zero_op;
            entry.number = static_cast<uint8_t>(byte & 0x0F);
            entry.form = OperandForm::fixed;
            // Four times code 3, so the decoder finds no operands.
            entry.fixed_types = 0xFF;
        } else {
            entry.instruction_class = InstructionClass::variable_form;
            entry.number = static_cast<uint8_t>(byte & 0x3F);
            // CALL_VS2 (byte 0xEC) and CALL_VN2 (byte 0xFA): their rows 0x0C and 0x1A plus the
            // offset 0x20. Treating them as type_byte would take the second half of the type word
            // for operand data. fixed_types stays 0 in this class, as the types come from the
            // story.
            const bool eight_arguments = entry.number == 0x2C || entry.number == 0x3A;
            entry.form = eight_arguments ? OperandForm::type_word : OperandForm::type_byte;
        }
        // An extended instruction takes its entry from the second byte; it counts as
        // illegal until then, so that the decoder's test for illegal opcodes catches it.
        entry.info = entry.form == OperandForm::extended
                         ? &illegal_opcode
                         : &lookup_opcode(entry.instruction_class, entry.number, version);
        // Comes after info is chosen, so that an extended opcode byte also gets the illegal flag.
        fill_from_info(entry);
        opcode_map.by_byte[byte] = entry;
    }
    // Indexed by the byte after 0xBE, with room for values below 64 only.
    for (int number = 0; number < 64; ++number) {
        OpcodeEntry entry{};
        entry.instruction_class = InstructionClass::extended;
        entry.number = static_cast<uint8_t>(number);
        // The second byte has been consumed by the time this entry is used, so what comes next is
        // a plain type byte; the extended form here would ask for another opcode number.
        entry.form = OperandForm::type_byte;
        entry.info = &lookup_opcode(InstructionClass::extended, number, version);
        fill_from_info(entry);
        opcode_map.by_extended_number[number] = entry;
    }
}
