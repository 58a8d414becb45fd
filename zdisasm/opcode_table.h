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
    const char* name;
    OperandKind operand_kinds[4];
    ResultKind result;
    FlowKind flow;
};

// number: the opcode number within its class (two_op 0x00-0x1F, one_op and zero_op
// 0x00-0x0F, variable_form 0x00-0x3F, extended 0x00-0x3F). Every combination has an
// entry; those that are no instruction have flow illegal.
const OpcodeInfo& lookup_opcode(InstructionClass instruction_class, int number, int version);
