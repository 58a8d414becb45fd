#include "instruction_decoder.h"

#include "disassembly_state.h"
#include "fatal.h"
#include "instruction_listing.h"
#include "story_file.h"

namespace {

uint8_t next_byte()
{
    return fetch_byte(code_scan.pc);
}

uint16_t next_word()
{
    return fetch_word(code_scan.pc);
}

void raise_high_water(uint32_t address)
{
    if (address > code_scan.high_water) {
        code_scan.high_water = address;
    }
}

// A variable the body's routine does not have: locals are 1 to 15.
bool names_missing_local(uint32_t variable)
{
    return variable >= 1 && variable <= 15 && variable > code_scan.locals_count;
}

void widen_extent(uint16_t packed)
{
    const uint32_t header = packed * version_params.packed_scale +
                            story_header.routines_offset * version_params.length_scale;
    if (header < code_scan.low && header >= code_scan.code_region_start) {
        uint32_t at = header;
        if (fetch_byte(at) <= 15) {
            code_scan.low = header;
        }
    }
    if (header > code_scan.high && header < story.story_size) {
        uint32_t at = header;
        if (fetch_byte(at) <= 15) {
            code_scan.high = header;
        }
    }
}

// Reads one operand of the given type at index i; false when a check fails.
bool take_operand(DecodedInstruction& instruction, OperandType type, int index)
{
    const OpcodeInfo& info = *instruction.info;
    const OperandKind table_kind = index <= 3 ? info.operand_kinds[index] : OperandKind::value;
    OperandKind kind = table_kind;
    if (type == OperandType::variable) {
        kind = OperandKind::variable;
    }
    // An operand that names a variable names it directly when given as a constant, and
    // through the variable it reads when given as a variable.
    if (index <= 3 && table_kind == OperandKind::variable) {
        kind = type == OperandType::variable ? OperandKind::indirect_variable : OperandKind::variable;
    }

    Operand& operand = instruction.operands[instruction.operand_count];
    operand.type = type;
    operand.kind = kind;
    operand.target = 0;
    switch (type) {
    case OperandType::large_constant:
        operand.value = next_word();
        break;
    case OperandType::small_constant:
    case OperandType::variable:
        operand.value = next_byte();
        break;
    case OperandType::omitted:
        return true;
    default:
        fatal_format("\nFatal: bad addressing mode (%d)\n", static_cast<int>(type));
    }
    operand.end_address = code_scan.pc;
    ++instruction.operand_count;

    const bool analysis = code_scan.in_analysis;
    switch (kind) {
    case OperandKind::variable:
        if (analysis && names_missing_local(operand.value)) {
            return false;
        }
        break;
    case OperandKind::routine:
        if (analysis) {
            widen_extent(operand.value);
        }
        break;
    case OperandKind::label: {
        const int64_t target = int64_t{code_scan.pc} + static_cast<int16_t>(operand.value) - 2;
        if (analysis && target < int64_t{code_scan.low}) {
            return false;
        }
        operand.target = static_cast<uint32_t>(target);
        if (analysis && listing_options.labels) {
            note_label(operand.target);
        }
        raise_high_water(operand.target);
        break;
    }
    default:
        if (static_cast<int>(kind) < 0 || static_cast<int>(kind) > 14) {
            fatal_format("\nFatal: bad operand type (%d)\n", static_cast<int>(kind));
        }
        break;
    }
    return true;
}

// Types two bits at a time from the most significant pair; the first omitted one ends
// the list.
bool take_typed_operands(DecodedInstruction& instruction, uint32_t types, int count)
{
    for (int index = 0; index < count; ++index) {
        const auto type = static_cast<OperandType>((types >> (2 * (count - 1 - index))) & 3);
        if (type == OperandType::omitted) {
            return true;
        }
        if (!take_operand(instruction, type, index)) {
            return false;
        }
    }
    return true;
}

bool walk_operands(DecodedInstruction& instruction, uint8_t opcode_byte)
{
    switch (instruction.instruction_class) {
    case InstructionClass::two_op:
        if (!take_operand(instruction, (opcode_byte & 0x40) ? OperandType::variable : OperandType::small_constant, 0)) {
            return false;
        }
        return take_operand(instruction, (opcode_byte & 0x20) ? OperandType::variable : OperandType::small_constant, 1);
    case InstructionClass::one_op:
        return take_operand(instruction, static_cast<OperandType>((opcode_byte >> 4) & 3), 0);
    case InstructionClass::zero_op:
        return true;
    case InstructionClass::variable_form:
    case InstructionClass::extended:
        // The two calls with up to eight arguments carry a type word instead of a byte.
        if (instruction.instruction_class == InstructionClass::variable_form &&
            (instruction.number == 0x2C || instruction.number == 0x3A)) {
            return take_typed_operands(instruction, next_word(), 8);
        }
        return take_typed_operands(instruction, next_byte(), 4);
    }
    return true;
}

StepResult take_trailer(DecodedInstruction& instruction)
{
    const OpcodeInfo& info = *instruction.info;
    const bool analysis = code_scan.in_analysis;
    if (info.result == ResultKind::store || info.result == ResultKind::store_branch) {
        instruction.has_store = true;
        instruction.store_variable = next_byte();
        if (analysis && names_missing_local(instruction.store_variable)) {
            return StepResult::body_failed;
        }
    }
    if (info.result == ResultKind::branch || info.result == ResultKind::store_branch) {
        instruction.has_branch = true;
        const uint8_t first = next_byte();
        instruction.branch_on_true = (first & 0x80) != 0;
        int32_t offset;
        if (first & 0x40) {
            instruction.long_branch = false;
            offset = first & 0x3F;
        } else {
            instruction.long_branch = true;
            offset = ((first & 0x3F) << 8) | next_byte();
            if (offset & 0x2000) {
                offset -= 0x4000;
            }
        }
        instruction.branch_offset = offset;
        if (offset != 0 && offset != 1) {
            const int64_t target = int64_t{code_scan.pc} + offset - 2;
            if (analysis && target < int64_t{code_scan.body_start}) {
                return StepResult::body_failed;
            }
            instruction.branch_target = static_cast<uint32_t>(target);
            if (analysis && listing_options.labels) {
                note_label(instruction.branch_target);
            }
            raise_high_water(instruction.branch_target);
        }
    }
    if (info.result == ResultKind::text) {
        instruction.has_text = true;
        instruction.text_start = code_scan.pc;
        while ((next_word() & 0x8000) == 0) {
        }
    }
    instruction.end = code_scan.pc;
    if (info.flow == FlowKind::stop && code_scan.high_water < code_scan.pc) {
        return StepResult::body_complete;
    }
    return StepResult::next_instruction;
}

}  // namespace

StepResult decode_instruction(DecodedInstruction& instruction)
{
    // Every field but the operands starts afresh (clearing the eight operands as well
    // costs more than the rest of a short instruction): take_operand writes an operand
    // whole before operand_count takes it in, and nothing reads past operand_count.
    instruction.instruction_class = InstructionClass::two_op;
    instruction.number = 0;
    instruction.info = nullptr;
    instruction.operand_count = 0;
    instruction.has_store = false;
    instruction.store_variable = 0;
    instruction.has_branch = false;
    instruction.branch_on_true = false;
    instruction.long_branch = false;
    instruction.branch_offset = 0;
    instruction.branch_target = 0;
    instruction.has_text = false;
    instruction.text_start = 0;
    instruction.end = 0;
    instruction.start = code_scan.pc;
    const uint8_t opcode_byte = next_byte();
    if (story_header.version >= 5 && opcode_byte == 0xBE) {
        instruction.instruction_class = InstructionClass::extended;
        instruction.number = next_byte() & 0x3F;
    } else if (opcode_byte <= 0x7F) {
        instruction.instruction_class = InstructionClass::two_op;
        instruction.number = opcode_byte & 0x1F;
    } else if (opcode_byte <= 0xAF) {
        instruction.instruction_class = InstructionClass::one_op;
        instruction.number = opcode_byte & 0x0F;
    } else if (opcode_byte <= 0xBF) {
        instruction.instruction_class = InstructionClass::zero_op;
        instruction.number = opcode_byte & 0x0F;
    } else {
        instruction.instruction_class = InstructionClass::variable_form;
        instruction.number = opcode_byte & 0x3F;
    }
    instruction.info = &lookup_opcode(instruction.instruction_class, instruction.number, story_header.version);
    if (instruction.info->flow == FlowKind::illegal) {
        return StepResult::body_failed;
    }
    if (!walk_operands(instruction, opcode_byte)) {
        return StepResult::body_failed;
    }
    return take_trailer(instruction);
}

StepResult walk_instructions()
{
    code_scan.high_water = code_scan.pc;
    DecodedInstruction instruction;
    for (;;) {
        if (!code_scan.in_analysis) {
            print_line_prefix(code_scan.pc);
        }
        const StepResult result = decode_instruction(instruction);
        if (result == StepResult::body_failed) {
            if (!code_scan.in_analysis) {
                flush_listing_text();
            }
            return result;
        }
        if (!code_scan.in_analysis) {
            print_instruction(instruction);
        }
        raise_high_water(code_scan.pc);
        if (result == StepResult::body_complete) {
            return result;
        }
    }
}
