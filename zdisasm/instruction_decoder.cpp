#include "instruction_decoder.h"

#include <algorithm>

#include "disassembly_state.h"
#include "fatal.h"
#include "story_file.h"

namespace {

// The code is read through a span of the story (story_file.h), which the decoder keeps
// from one byte to the next and takes afresh wherever it no longer holds the byte: past
// its end, or after anything (the decoder itself, the listing) has read a page into the
// cache. A span is emptied where a page may have been read since it was taken (at the
// start of each instruction, and after widen_extent), so that a byte only checks its
// address. code_scan.pc follows a byte read outside it, as fetch_byte leaves it, should
// the read be fatal.
[[gnu::always_inline]] inline void empty_if_stale(StorySpan& span)
{
    if (span.page_reads != story.page_reads) {
        span.length = 0;
    }
}

[[gnu::always_inline]] inline bool holds(const StorySpan& span, uint32_t address)
{
    return address - span.first < span.length;
}

uint8_t next_byte_outside(uint32_t at, StorySpan& span)
{
    code_scan.pc = at;
    const uint8_t byte = fetch_byte(code_scan.pc);
    span = story_span(at);
    return byte;
}

[[gnu::always_inline]] inline uint8_t next_byte(uint32_t& pc, StorySpan& span)
{
    const uint32_t at = pc++;
    if (holds(span, at)) {
        return span.bytes[at - span.first];
    }
    return next_byte_outside(at, span);
}

[[gnu::always_inline]] inline uint16_t next_word(uint32_t& pc, StorySpan& span)
{
    const uint16_t high = next_byte(pc, span);
    return static_cast<uint16_t>(high << 8 | next_byte(pc, span));
}

// Embedded text ends with the word whose top bit is set; only the top bytes decide, but
// every byte of the text is read (and so checked) as a word is.
[[gnu::always_inline]] inline void skip_text(uint32_t& pc, StorySpan& span)
{
    for (;;) {
        if (holds(span, pc)) {
            // The whole words left in the span.
            uint32_t offset = pc - span.first;
            const uint32_t last = span.length - 1;
            while (offset < last) {
                const bool final_word = (span.bytes[offset] & 0x80) != 0;
                offset += 2;
                if (final_word) {
                    pc = span.first + offset;
                    return;
                }
            }
            pc = span.first + offset;
        }
        if (next_word(pc, span) & 0x8000) {
            return;
        }
    }
}

// A variable the body's routine does not have: locals are 1 to 15. Computed without a
// branch: whether an operand is a variable and which it names follow the story's bytes,
// and a failure is rare.
[[gnu::always_inline]] inline bool names_missing_local(uint32_t variable)
{
    return static_cast<unsigned>(variable - 1 < 15) & static_cast<unsigned>(variable > code_scan.locals_count);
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

// The kinds whose operands need more than their value, besides the check of variables
// in the analysis pass: there the extent widened by calls and the labels of jumps; in
// the output pass only the jump targets.
constexpr uint32_t kind_bit(OperandKind kind)
{
    return uint32_t{1} << static_cast<int>(kind);
}
constexpr uint32_t analysis_attention = kind_bit(OperandKind::routine) | kind_bit(OperandKind::label);
constexpr uint32_t output_attention = kind_bit(OperandKind::label);

// The decoding functions take the pass (analysis) and whether the record is filled in
// (recorded) as template arguments, and are inlined into the walk, which then keeps the
// place and the window in registers and pays no call per instruction or operand. The
// analysis pass's walk only needs where each instruction ends and what it names, so it
// leaves the record alone; decode_instruction always fills it in.

// Reads the operand at position index, of the given type; false when a check fails.
template <bool analysis, bool recorded>
[[gnu::always_inline]] inline bool take_operand(DecodedInstruction& instruction, const OpcodeEntry& entry,
                                                int index, OperandType type, uint32_t& pc, StorySpan& span)
{
    constexpr uint32_t attention = analysis ? analysis_attention : output_attention;
    // Types are two bits wide, so this guard never fires (nor costs: the compiler sees it).
    if (static_cast<unsigned>(type) > 3) {
        fatal_format<"\nFatal: bad addressing mode (%d)\n">(static_cast<int>(type));
    }
    const auto kind = static_cast<OperandKind>(entry.operand_kinds[type == OperandType::variable][index]);
    const uint16_t value = type == OperandType::large_constant ? next_word(pc, span) : next_byte(pc, span);
    Operand& operand = instruction.operands[index];
    if constexpr (recorded) {
        operand.type = type;
        operand.kind = kind;
        operand.value = value;
        operand.end_address = pc;
        operand.target = 0;
        instruction.operand_count = index + 1;
    }
    if (analysis && ((kind == OperandKind::variable) & names_missing_local(value))) {
        return false;
    }
    if ((attention & kind_bit(kind)) == 0) {
        return true;
    }

    switch (kind) {
    case OperandKind::routine:
        code_scan.pc = pc;
        widen_extent(value);
        empty_if_stale(span);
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

// The operands, two bits a type from the most significant pair of 16 bits, up to the
// first omitted one: for the fixed form the opcode byte gives the types (the entry holds
// them as a type byte would), otherwise a type byte or word that follows it. One loop for
// every form. False when a check fails.
template <bool analysis, bool recorded>
[[gnu::always_inline]] inline bool take_operands(DecodedInstruction& instruction, const OpcodeEntry& entry,
                                                 uint32_t& pc, StorySpan& span)
{
    uint32_t types = uint32_t{entry.fixed_types} << 8 | 0xFF;
    if (entry.form == OperandForm::type_byte) {
        types = uint32_t{next_byte(pc, span)} << 8 | 0xFF;
    } else if (entry.form == OperandForm::type_word) {
        types = next_word(pc, span);
    }
    for (int index = 0; index < 8; ++index, types <<= 2) {
        const auto type = static_cast<OperandType>((types >> 14) & 3);
        if (type == OperandType::omitted) {
            return true;
        }
        if (!take_operand<analysis, recorded>(instruction, entry, index, type, pc, span)) {
            return false;
        }
    }
    return true;
}

template <bool analysis, bool recorded>
[[gnu::always_inline]] inline StepResult take_trailer(DecodedInstruction& instruction, const OpcodeEntry& entry,
                                                      uint32_t& pc, StorySpan& span)
{
    if (entry.flags & entry_stores) {
        const uint8_t variable = next_byte(pc, span);
        if constexpr (recorded) {
            instruction.has_store = true;
            instruction.store_variable = variable;
        }
        if (analysis && names_missing_local(variable)) {
            return StepResult::body_failed;
        }
    }
    if (entry.flags & entry_branches) {
        const uint8_t first = next_byte(pc, span);
        const bool long_branch = (first & 0x40) == 0;
        int32_t offset = first & 0x3F;
        if (long_branch) {
            offset = offset << 8 | next_byte(pc, span);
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
        skip_text(pc, span);
    }
    if constexpr (recorded) {
        instruction.end = pc;
    }
    if ((entry.flags & entry_stops) && code_scan.high_water < pc) {
        return StepResult::body_complete;
    }
    return StepResult::next_instruction;
}

// The span comes from the caller, which keeps it from one instruction to the next.
template <bool analysis, bool recorded>
[[gnu::always_inline]] inline StepResult decode_at(DecodedInstruction& instruction, uint32_t& pc,
                                                   StorySpan& span)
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
    empty_if_stale(span);
    const OpcodeEntry* entry = &opcode_map.by_byte[next_byte(pc, span)];
    if constexpr (recorded) {
        instruction.span = span;
    }
    if (entry->flags & entry_illegal) {
        if (entry->form == OperandForm::extended) {
            entry = &opcode_map.by_extended_number[next_byte(pc, span) & 0x3F];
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
    if (!take_operands<analysis, recorded>(instruction, *entry, pc, span)) {
        return StepResult::body_failed;
    }
    return take_trailer<analysis, recorded>(instruction, *entry, pc, span);
}

}  // namespace

StepResult decode_instruction(DecodedInstruction& instruction, StorySpan& span)
{
    uint32_t pc = code_scan.pc;
    const StepResult result = code_scan.in_analysis ? decode_at<true, true>(instruction, pc, span)
                                                    : decode_at<false, true>(instruction, pc, span);
    code_scan.pc = pc;
    return result;
}

StepResult decode_instruction(DecodedInstruction& instruction)
{
    StorySpan span;
    return decode_instruction(instruction, span);
}

void raise_high_water(uint32_t address)
{
    code_scan.high_water = std::max(code_scan.high_water, address);
}

StepResult walk_instructions()
{
    code_scan.high_water = code_scan.pc;
    DecodedInstruction unused;
    uint32_t pc = code_scan.pc;
    StorySpan span;
    for (;;) {
        const StepResult result = decode_at<true, false>(unused, pc, span);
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
