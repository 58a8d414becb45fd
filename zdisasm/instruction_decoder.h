// Reading instructions: one instruction into a record, and for the analysis pass a whole
// body of code (a routine after its header, or an orphan fragment) up to the rule of the
// last reachable instruction, validated as it is read. The decoder only decodes: the
// output pass's loop, which hands each record to the listing, is routine discovery's.
#pragma once

#include <cstdint>

#include "opcode_table.h"
#include "story_file.h"

enum class OperandType : uint8_t {
    large_constant = 0,
    small_constant = 1,
    variable = 2,
    omitted = 3,
};

enum class StepResult {
    next_instruction,
    body_complete,
    body_failed,
};

struct Operand {
    OperandType type;
    uint16_t value;        // 16-bit for a large constant, 8-bit otherwise
    OperandKind kind;      // the effective kind
    uint32_t end_address;  // the address after the operand
    uint32_t target;       // label operands: the jump target
};

struct DecodedInstruction {
    uint32_t start = 0;
    InstructionClass instruction_class = InstructionClass::two_op;
    int number = 0;
    const OpcodeInfo* info = nullptr;
    int operand_count = 0;
    Operand operands[8]{};
    bool has_store = false;
    uint8_t store_variable = 0;
    bool has_branch = false;
    bool branch_on_true = false;
    bool long_branch = false;
    int32_t branch_offset = 0;  // 0: return false, 1: return true
    uint32_t branch_target = 0;
    bool has_text = false;
    uint32_t text_start = 0;
    uint32_t end = 0;  // the address after the instruction
    // The span the decoder read the opcode byte through: the listing reads the
    // instruction's bytes there in place, as long as span_holds says it still holds them
    // (no page has been read since).
    StorySpan span;
};

// Reads the instruction at code_scan.pc into the record and leaves pc after it. In the
// analysis pass a failed check returns body_failed at once, with pc where reading stopped.
// A failed read is fatal. The span is the caller's to keep from one instruction to the
// next; the decoder takes it afresh wherever it no longer holds the code.
StepResult decode_instruction(DecodedInstruction& instruction, StorySpan& span);
StepResult decode_instruction(DecodedInstruction& instruction);

// The analysis pass: reads instructions from code_scan.pc until the body ends,
// body_complete, or body_failed at an illegal opcode or a failed check.
StepResult walk_instructions();

// The end of what a body has reached so far, its instructions and jump targets: a body
// ends with the first instruction that stops the flow past every target
// (code_scan.high_water).
void raise_high_water(uint32_t address);
