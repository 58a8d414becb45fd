// The instruction set: for every class, opcode number and version, the opcode's name
// and what follows its opcode byte.
#pragma once

#include <cstdint>

// The numbers of these enumerations appear in fatal messages; keep them.
enum class InstructionClass : int {
    two_op = 0,         // long form, 0x00-0x7F
    one_op = 1,         // short form with one operand, 0x80-0xAF
    zero_op = 2,        // short form without operands, 0xB0-0xBF
    variable_form = 3,  // 0xC0-0xFF
    extended = 4,       // 0xBE and a second byte, versions 5 to 8
};

enum class OperandKind : int {
    unexpected = 0,
    value = 1,
    variable = 2,
    number = 3,
    address = 4,
    routine = 5,
    object = 6,
    packed_string = 7,
    label = 8,
    character = 9,
    text_style = 10,
    stream = 11,
    indirect_variable = 12,
    property = 13,
    attribute = 14,
};

enum class ResultKind : int {
    none = 0,
    text = 1,
    store = 2,
    branch = 3,
    store_branch = 4,
};

enum class FlowKind : int {
    plain = 0,
    call = 1,
    stop = 2,
    illegal = 3,
};

struct OpcodeInfo {
    // Padded with character 0: the listing spells every name from 16 bytes (the longest,
    // "CHECK_ARG_COUNT", has 15 characters).
    char name[16];
    OperandKind operand_kinds[4];
    ResultKind result;
    FlowKind flow;
};

// How the operands follow the opcode byte.
enum class OperandForm : uint8_t {
    fixed = 0,      // long and short forms: none, one or two, their types in the opcode byte
    type_byte = 1,  // a byte of four types
    type_word = 2,  // a word of eight types: the two calls with up to eight arguments
    extended = 3,   // a second byte gives the extended opcode number, then a type byte
};

// An entry's flags: what follows the operands, and the opcode's flow.
inline constexpr uint8_t entry_stores = 1;
inline constexpr uint8_t entry_branches = 2;
inline constexpr uint8_t entry_has_text = 4;
inline constexpr uint8_t entry_stops = 8;     // flow stop
inline constexpr uint8_t entry_illegal = 16;  // flow illegal

// All that the opcode byte alone says, for one version. The decoder reads the entry of
// its byte instead of classifying the byte and resolving the opcode on every
// instruction.
struct OpcodeEntry {
    const OpcodeInfo* info;
    InstructionClass instruction_class;
    uint8_t number;
    OperandForm form;
    // For the fixed form: the types as a type byte gives them, the first in the top two
    // bits.
    uint8_t fixed_types;
    uint8_t flags;  // entry_stores ... entry_illegal, from info
    // The effective kind (an OperandKind) of each operand position: [0] for a constant,
    // [1] for a variable. An operand that names a variable names it directly when given
    // as a constant, and through the variable it reads when given as a variable; any
    // other operand given as a variable is read as one. Positions past the opcode's four
    // kinds are values.
    uint8_t operand_kinds[2][8];
};

struct OpcodeMap {
    OpcodeEntry by_byte[256]{};
    OpcodeEntry by_extended_number[64]{};
};

// The map for the open story's version, made when the story's state is cleared
// (clear_story_state), so that the decoder never checks it.
extern OpcodeMap opcode_map;
void prepare_opcode_map(int version);

// number: the opcode number within its class (two_op 0x00-0x1F, one_op and zero_op
// 0x00-0x0F, variable_form 0x00-0x3F, extended 0x00-0x3F). Every combination has an
// entry; those that are no instruction have flow illegal.
const OpcodeInfo& lookup_opcode(InstructionClass instruction_class, int number, int version);
