#include "instruction_decoder.h"

#include "disassembly_state.h"
#include "fatal.h"
#include "instruction_listing.h"
#include "story_file.h"

namespace {

// The bytes that fetch_byte serves without the page cache: the resident block, or the
// page the cache holds as its current one. The decoder reads the code through such a
// window, bounds-checked against it; every other byte goes through fetch_byte, which
// then may make another page current. A page's bytes stay in place until the cache
// reads another page into their node, which takes a fetch_byte outside the window: the
// window is taken afresh after each one, and at the start of each instruction (the
// listing reads the story between instructions).
struct CodeWindow {
    const uint8_t* bytes = nullptr;
    uint32_t first = 0;
    uint32_t length = 0;
};

[[gnu::always_inline]] inline CodeWindow window_at(uint32_t address)
{
    if (address < story.resident_bytes) {
        return {story.resident_block.data(), 0, story.resident_bytes};
    }
    if (story.current_page >= 0) {
        const CachePage& current = story.page_cache[static_cast<size_t>(story.current_page)];
        const uint32_t first = current.page_number * page_size;
        if (current.page_number == address / page_size && first >= story.resident_bytes) {
            return {current.data, first, page_size};
        }
    }
    return {};
}

// The rest of next_byte: a byte outside the window. code_scan.pc follows, as fetch_byte
// leaves it, should the read be fatal.
uint8_t next_byte_through_cache(uint32_t at, CodeWindow& window)
{
    code_scan.pc = at;
    const uint8_t byte = fetch_byte(code_scan.pc);
    window = window_at(at);
    return byte;
}

[[gnu::always_inline]] inline uint8_t next_byte(uint32_t& pc, CodeWindow& window)
{
    const uint32_t at = pc++;
    const uint32_t offset = at - window.first;
    if (offset < window.length) {
        return window.bytes[offset];
    }
    return next_byte_through_cache(at, window);
}

[[gnu::always_inline]] inline uint16_t next_word(uint32_t& pc, CodeWindow& window)
{
    const uint16_t high = next_byte(pc, window);
    return static_cast<uint16_t>(high << 8 | next_byte(pc, window));
}

// Embedded text ends with the word whose top bit is set; only the top bytes decide, but
// every byte of the text is read (and so checked) as a word is.
void skip_text(uint32_t& pc, CodeWindow& window)
{
    for (;;) {
        uint32_t offset = pc - window.first;
        if (offset < window.length) {
            // The whole words left in the window.
            const uint32_t last = window.length - 1;
            while (offset < last) {
                const bool final_word = (window.bytes[offset] & 0x80) != 0;
                offset += 2;
                if (final_word) {
                    pc = window.first + offset;
                    return;
                }
            }
            pc = window.first + offset;
        }
        if (next_word(pc, window) & 0x8000) {
            return;
        }
    }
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

// The kinds whose operands need more than their value: in the analysis pass the checks
// of variables, the extent widened by calls and the labels of jumps; in the output pass
// only the jump targets.
constexpr uint32_t kind_bit(OperandKind kind)
{
    return uint32_t{1} << static_cast<int>(kind);
}
constexpr uint32_t analysis_attention =
    kind_bit(OperandKind::variable) | kind_bit(OperandKind::routine) | kind_bit(OperandKind::label);
constexpr uint32_t output_attention = kind_bit(OperandKind::label);

// Reads the operand at position index, of the given type; false when a check fails.
// The decoding functions are inlined into the walk, which then keeps the place and the
// window in registers and pays no call per instruction or operand.
[[gnu::always_inline]] inline bool take_operand(DecodedInstruction& instruction, const OpcodeEntry& entry,
                                                int index, OperandType type, uint32_t& pc, CodeWindow& window,
                                                uint32_t attention)
{
    const auto kind = static_cast<OperandKind>(entry.operand_kinds[type == OperandType::variable][index]);
    Operand& operand = instruction.operands[index];
    operand.type = type;
    operand.kind = kind;
    operand.value = type == OperandType::large_constant ? next_word(pc, window) : next_byte(pc, window);
    operand.end_address = pc;
    operand.target = 0;
    instruction.operand_count = index + 1;
    if ((attention & kind_bit(kind)) == 0) {
        return true;
    }

    const bool analysis = attention == analysis_attention;
    switch (kind) {
    case OperandKind::variable:
        return !names_missing_local(operand.value);
    case OperandKind::routine:
        code_scan.pc = pc;
        widen_extent(operand.value);
        window = window_at(pc);
        return true;
    default: {  // a label
        const int64_t target = int64_t{pc} + static_cast<int16_t>(operand.value) - 2;
        if (analysis && target < int64_t{code_scan.low}) {
            return false;
        }
        operand.target = static_cast<uint32_t>(target);
        if (analysis && listing_options.labels) {
            note_label(operand.target);
        }
        raise_high_water(operand.target);
        return true;
    }
    }
}

// The operands of the fixed forms, whose count and types the opcode byte gives; and
// those of a type byte or word, two bits a type from the most significant pair of the
// 16 bits, up to the first omitted one. False when a check fails.
[[gnu::always_inline]] inline bool take_operands(DecodedInstruction& instruction, const OpcodeEntry& entry,
                                                 uint32_t& pc, CodeWindow& window, uint32_t attention)
{
    uint32_t types;
    switch (entry.form) {
    case OperandForm::two_fixed:
        return take_operand(instruction, entry, 0, static_cast<OperandType>(entry.fixed_types >> 6), pc, window,
                            attention) &&
               take_operand(instruction, entry, 1, static_cast<OperandType>((entry.fixed_types >> 4) & 3), pc, window,
                            attention);
    case OperandForm::one_fixed:
        return take_operand(instruction, entry, 0, static_cast<OperandType>(entry.fixed_types >> 6), pc, window,
                            attention);
    case OperandForm::none:
        return true;
    case OperandForm::type_word:
        types = next_word(pc, window);
        break;
    default:
        types = uint32_t{next_byte(pc, window)} << 8 | 0xFF;
        break;
    }
    for (int index = 0; index < 8; ++index, types <<= 2) {
        const auto type = static_cast<OperandType>((types >> 14) & 3);
        if (type == OperandType::omitted) {
            return true;
        }
        if (!take_operand(instruction, entry, index, type, pc, window, attention)) {
            return false;
        }
    }
    return true;
}

[[gnu::always_inline]] inline StepResult take_trailer(DecodedInstruction& instruction, const OpcodeEntry& entry,
                                                      uint32_t& pc, CodeWindow& window, bool analysis)
{
    if (entry.flags & entry_stores) {
        instruction.has_store = true;
        instruction.store_variable = next_byte(pc, window);
        if (analysis && names_missing_local(instruction.store_variable)) {
            return StepResult::body_failed;
        }
    }
    if (entry.flags & entry_branches) {
        instruction.has_branch = true;
        const uint8_t first = next_byte(pc, window);
        instruction.branch_on_true = (first & 0x80) != 0;
        int32_t offset;
        if (first & 0x40) {
            instruction.long_branch = false;
            offset = first & 0x3F;
        } else {
            instruction.long_branch = true;
            offset = ((first & 0x3F) << 8) | next_byte(pc, window);
            if (offset & 0x2000) {
                offset -= 0x4000;
            }
        }
        instruction.branch_offset = offset;
        if (offset != 0 && offset != 1) {
            const int64_t target = int64_t{pc} + offset - 2;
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
    if (entry.flags & entry_has_text) {
        instruction.has_text = true;
        instruction.text_start = pc;
        skip_text(pc, window);
    }
    instruction.end = pc;
    if ((entry.flags & entry_stops) && code_scan.high_water < pc) {
        return StepResult::body_complete;
    }
    return StepResult::next_instruction;
}

// The window comes from the caller, which keeps it from one instruction to the next
// while nothing else reads the story.
[[gnu::always_inline]] inline StepResult decode_at(DecodedInstruction& instruction, uint32_t& pc,
                                                   CodeWindow& window, bool analysis)
{
    // Every field but the operands starts afresh (clearing the eight operands as well
    // costs more than the rest of a short instruction): take_operands writes an operand
    // whole before operand_count takes it in, and nothing reads past operand_count.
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
    instruction.start = pc;
    const OpcodeEntry* entry = &opcode_map.by_byte[next_byte(pc, window)];
    if (entry->flags & entry_illegal) {
        if (entry->form == OperandForm::extended) {
            entry = &opcode_map.by_extended_number[next_byte(pc, window) & 0x3F];
        }
        if (entry->flags & entry_illegal) {
            instruction.instruction_class = entry->instruction_class;
            instruction.number = entry->number;
            instruction.info = entry->info;
            return StepResult::body_failed;
        }
    }
    instruction.instruction_class = entry->instruction_class;
    instruction.number = entry->number;
    instruction.info = entry->info;
    if (!take_operands(instruction, *entry, pc, window, analysis ? analysis_attention : output_attention)) {
        return StepResult::body_failed;
    }
    return take_trailer(instruction, *entry, pc, window, analysis);
}

void prepare_decoding()
{
    if (opcode_map.version != story_header.version) {
        prepare_opcode_map(story_header.version);
    }
}

}  // namespace

StepResult decode_instruction(DecodedInstruction& instruction)
{
    prepare_decoding();
    uint32_t pc = code_scan.pc;
    CodeWindow window = window_at(pc);
    const StepResult result = decode_at(instruction, pc, window, code_scan.in_analysis);
    code_scan.pc = pc;
    return result;
}

StepResult walk_instructions()
{
    prepare_decoding();
    code_scan.high_water = code_scan.pc;
    DecodedInstruction instruction;
    const bool analysis = code_scan.in_analysis;
    uint32_t pc = code_scan.pc;
    // Between the instructions of the analysis pass nothing reads the story; the listing
    // does, so the output pass takes the window afresh for each line.
    CodeWindow window = window_at(pc);
    for (;;) {
        if (!analysis) {
            print_line_prefix(pc);
            window = window_at(pc);
        }
        const StepResult result = decode_at(instruction, pc, window, analysis);
        code_scan.pc = pc;
        if (result == StepResult::body_failed) {
            if (!analysis) {
                flush_listing_text();
            }
            return result;
        }
        if (!analysis) {
            print_instruction(instruction);
        }
        raise_high_water(pc);
        if (result == StepResult::body_complete) {
            return result;
        }
    }
}
