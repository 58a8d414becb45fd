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
// window is taken afresh after each one (the decoder's own, and the extent's widening),
// and after the listing has printed a line, since that reads the story too.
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
[[gnu::always_inline]] inline void skip_text(uint32_t& pc, CodeWindow& window)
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

// The decoding functions take the pass (analysis) and whether the record is filled in
// (recorded) as template arguments, and are inlined into the walk, which then keeps the
// place and the window in registers and pays no call per instruction or operand. The
// analysis pass's walk only needs where each instruction ends and what it names, so it
// leaves the record alone; decode_instruction always fills it in.

// Reads the operand at position index, of the given type; false when a check fails.
template <bool analysis, bool recorded>
[[gnu::always_inline]] inline bool take_operand(DecodedInstruction& instruction, const OpcodeEntry& entry,
                                                int index, OperandType type, uint32_t& pc, CodeWindow& window)
{
    constexpr uint32_t attention = analysis ? analysis_attention : output_attention;
    // Types are two bits wide, so this guard never fires (nor costs: the compiler sees it).
    if (static_cast<unsigned>(type) > 3) {
        fatal_format("\nFatal: bad addressing mode (%d)\n", static_cast<int>(type));
    }
    const auto kind = static_cast<OperandKind>(entry.operand_kinds[type == OperandType::variable][index]);
    const uint16_t value = type == OperandType::large_constant ? next_word(pc, window) : next_byte(pc, window);
    Operand& operand = instruction.operands[index];
    if constexpr (recorded) {
        operand.type = type;
        operand.kind = kind;
        operand.value = value;
        operand.end_address = pc;
        operand.target = 0;
        instruction.operand_count = index + 1;
    }
    if ((attention & kind_bit(kind)) == 0) {
        return true;
    }

    switch (kind) {
    case OperandKind::variable:
        return !names_missing_local(value);
    case OperandKind::routine:
        code_scan.pc = pc;
        widen_extent(value);
        window = window_at(pc);
        return true;
    default: {  // a label
        const int64_t target = int64_t{pc} + static_cast<int16_t>(value) - 2;
        if (analysis && target < int64_t{code_scan.low}) {
            return false;
        }
        if constexpr (recorded) {
            operand.target = static_cast<uint32_t>(target);
        }
        if (analysis && listing_options.labels) {
            note_label(static_cast<uint32_t>(target));
        }
        raise_high_water(static_cast<uint32_t>(target));
        return true;
    }
    }
}

// The operands of the fixed forms, whose count and types the opcode byte gives; and
// those of a type byte or word, two bits a type from the most significant pair of the
// 16 bits, up to the first omitted one. False when a check fails.
template <bool analysis, bool recorded>
[[gnu::always_inline]] inline bool take_operands(DecodedInstruction& instruction, const OpcodeEntry& entry,
                                                 uint32_t& pc, CodeWindow& window)
{
    const auto first_type = static_cast<OperandType>(entry.fixed_types >> 6);
    const auto second_type = static_cast<OperandType>((entry.fixed_types >> 4) & 3);
    uint32_t types;
    switch (entry.form) {
    case OperandForm::two_fixed:
        return take_operand<analysis, recorded>(instruction, entry, 0, first_type, pc, window) &&
               take_operand<analysis, recorded>(instruction, entry, 1, second_type, pc, window);
    case OperandForm::one_fixed:
        return take_operand<analysis, recorded>(instruction, entry, 0, first_type, pc, window);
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
        if (!take_operand<analysis, recorded>(instruction, entry, index, type, pc, window)) {
            return false;
        }
    }
    return true;
}

template <bool analysis, bool recorded>
[[gnu::always_inline]] inline StepResult take_trailer(DecodedInstruction& instruction, const OpcodeEntry& entry,
                                                      uint32_t& pc, CodeWindow& window)
{
    if (entry.flags & entry_stores) {
        const uint8_t variable = next_byte(pc, window);
        if constexpr (recorded) {
            instruction.has_store = true;
            instruction.store_variable = variable;
        }
        if (analysis && names_missing_local(variable)) {
            return StepResult::body_failed;
        }
    }
    if (entry.flags & entry_branches) {
        const uint8_t first = next_byte(pc, window);
        const bool long_branch = (first & 0x40) == 0;
        int32_t offset = first & 0x3F;
        if (long_branch) {
            offset = offset << 8 | next_byte(pc, window);
            if (offset & 0x2000) {
                offset -= 0x4000;
            }
        }
        if constexpr (recorded) {
            instruction.has_branch = true;
            instruction.branch_on_true = (first & 0x80) != 0;
            instruction.long_branch = long_branch;
            instruction.branch_offset = offset;
        }
        if (offset != 0 && offset != 1) {
            const int64_t target = int64_t{pc} + offset - 2;
            if (analysis && target < int64_t{code_scan.body_start}) {
                return StepResult::body_failed;
            }
            if constexpr (recorded) {
                instruction.branch_target = static_cast<uint32_t>(target);
            }
            if (analysis && listing_options.labels) {
                note_label(static_cast<uint32_t>(target));
            }
            raise_high_water(static_cast<uint32_t>(target));
        }
    }
    if (entry.flags & entry_has_text) {
        if constexpr (recorded) {
            instruction.has_text = true;
            instruction.text_start = pc;
        }
        skip_text(pc, window);
    }
    if constexpr (recorded) {
        instruction.end = pc;
    }
    if ((entry.flags & entry_stops) && code_scan.high_water < pc) {
        return StepResult::body_complete;
    }
    return StepResult::next_instruction;
}

// The window comes from the caller, which keeps it from one instruction to the next
// while nothing else reads the story.
template <bool analysis, bool recorded>
[[gnu::always_inline]] inline StepResult decode_at(DecodedInstruction& instruction, uint32_t& pc,
                                                   CodeWindow& window)
{
    if constexpr (recorded) {
        // Every field but the operands starts afresh (clearing the eight operands as well
        // costs more than the rest of a short instruction): take_operands writes an
        // operand whole before operand_count takes it in, and nothing reads past
        // operand_count.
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
    }
    const OpcodeEntry* entry = &opcode_map.by_byte[next_byte(pc, window)];
    if (entry->flags & entry_illegal) {
        if (entry->form == OperandForm::extended) {
            entry = &opcode_map.by_extended_number[next_byte(pc, window) & 0x3F];
        }
        if (entry->flags & entry_illegal) {
            if constexpr (recorded) {
                instruction.instruction_class = entry->instruction_class;
                instruction.number = entry->number;
                instruction.info = entry->info;
            }
            return StepResult::body_failed;
        }
    }
    if constexpr (recorded) {
        instruction.instruction_class = entry->instruction_class;
        instruction.number = entry->number;
        instruction.info = entry->info;
    }
    if (!take_operands<analysis, recorded>(instruction, *entry, pc, window)) {
        return StepResult::body_failed;
    }
    return take_trailer<analysis, recorded>(instruction, *entry, pc, window);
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
    const StepResult result = code_scan.in_analysis ? decode_at<true, true>(instruction, pc, window)
                                                    : decode_at<false, true>(instruction, pc, window);
    code_scan.pc = pc;
    return result;
}

namespace {

// Between the instructions of the analysis pass nothing reads the story.
StepResult walk_in_analysis()
{
    DecodedInstruction unused;
    uint32_t pc = code_scan.pc;
    CodeWindow window = window_at(pc);
    for (;;) {
        const StepResult result = decode_at<true, false>(unused, pc, window);
        code_scan.pc = pc;
        if (result == StepResult::body_failed) {
            return result;
        }
        raise_high_water(pc);
        if (result == StepResult::body_complete) {
            return result;
        }
    }
}

// The listing reads the story, so the window is taken afresh for each line.
StepResult walk_in_output()
{
    DecodedInstruction instruction;
    uint32_t pc = code_scan.pc;
    for (;;) {
        print_line_prefix(pc);
        CodeWindow window = window_at(pc);
        const StepResult result = decode_at<false, true>(instruction, pc, window);
        code_scan.pc = pc;
        if (result == StepResult::body_failed) {
            return result;
        }
        print_instruction(instruction);
        raise_high_water(pc);
        if (result == StepResult::body_complete) {
            return result;
        }
    }
}

}  // namespace

StepResult walk_instructions()
{
    prepare_decoding();
    code_scan.high_water = code_scan.pc;
    return code_scan.in_analysis ? walk_in_analysis() : walk_in_output();
}
