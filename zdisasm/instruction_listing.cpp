#include "instruction_listing.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "disassembly_state.h"
#include "inform_names.h"
#include "print_format.h"
#include "object_table.h"
#include "output_formatter.h"
#include "story_file.h"
#include "text_decoder.h"

namespace {

const ListingSyntax& syntax()
{
    return *listing_options.syntax;
}

// A warning follows the lines already ended, also where the listing and its warnings go
// to one file: the ended lines are written first (the line under way comes after it).
void warn(const char* message)
{
    flush_output();
    std::fputs(message, stderr);
}

void print_string_number(int32_t number)
{
    emit<"%c%03d">(syntax().string_letter, number);
}

// With a packed scale of 4 and a zero strings offset, 0x1234 becomes 0x48D0. Routines differ in
// taking the header's other offset, so the two functions are not interchangeable where the offsets
// differ.
uint32_t unpack_string(uint16_t packed)
{
    return packed * version_params.packed_scale + story_header.strings_offset * version_params.length_scale;
}

// The same formula as widen_extent in the decoder; both have to yield the same header address for
// a call to find its routine in routine_list.
uint32_t unpack_routine(uint16_t packed)
{
    return packed * version_params.packed_scale + story_header.routines_offset * version_params.length_scale;
}

// A name of the opcode table or of the tables below (capitals, digits and "_", padded
// with character 0) in the syntax's case, padding spelt as spaces: an opcode name makes a
// column 16 wide (so "CHECK_ARG_COUNT" keeps one space), spelt from all 16 bytes with no
// branch on the name's length or its letters. Returns the name's length.
template <std::size_t n>
size_t spell_name(const char (&name)[n], char (&spelt)[n])
{
    const int shift = syntax().lower_case_names ? 'a' - 'A' : 0;
    size_t length = 0;
    for (std::size_t i = 0; i < sizeof spelt; ++i) {
        const char c = name[i];
        // The cast wraps characters below 'A' to large values, so one comparison tests both ends
        // of the range: '_' gives 30 and '0' gives 239, and neither is shifted.
        const int capital = static_cast<unsigned char>(c - 'A') < 26;
        const int padding = c == '\0';
        // Counts the characters that are not padding, which equals the name's length because
        // padding stands only at the end.
        length += static_cast<size_t>(1 - padding);
        spelt[i] = static_cast<char>(c + capital * shift + padding * ' ');
    }
    return length;
}

// The array must stay longer than the longest name: spell_name takes the zero bytes after a name
// as its padding.
struct NamedValue {
    int value;
    char name[20];
};

// Values are matched whole, not bit by bit, so a combined style such as 3 finds no entry and is
// printed as a constant.
constexpr NamedValue text_styles[] = {
    {0, "ROMAN"}, {1, "REVERSE"}, {2, "BOLDFACE"}, {4, "EMPHASIS"}, {8, "FIXED_FONT"},
};

constexpr NamedValue output_streams[] = {
    {1, "OUTPUT_ENABLE"},   {2, "SCRIPTING_ENABLE"},   {3, "REDIRECT_ENABLE"},   {4, "RECORD_ENABLE"},
    {-1, "OUTPUT_DISABLE"}, {-2, "SCRIPTING_DISABLE"}, {-3, "REDIRECT_DISABLE"}, {-4, "RECORD_DISABLE"},
};

// Prints the name without its padding, unlike print_opcode_name. On false nothing has been
// printed, so the caller can spell the value its own way.
template <std::size_t n>
bool print_named(const NamedValue (&names)[n], int value)
{
    for (const NamedValue& named : names) {
        if (named.value == value) {
            char spelt[sizeof named.name];
            emit_text(spelt, spell_name(named.name, spelt));
            return true;
        }
    }
    return false;
}

// The names and source lines of a debug file (-k) are printed away from the listing's
// busy functions, so that without one they cost the listing a test each and leave the
// compiler's inlining of the rest as it was.
[[gnu::noinline, gnu::cold]] void print_source_line(uint32_t pc)
{
    // Dereferences code_scan.debug_routine, so callers test it for null first. The source position
    // gets a line of its own above the instruction, and only where a sequence point is found for
    // this pc.
    const DebugSequencePoint* point = debug_point_at(*code_scan.debug_routine, pc);
    if (point != nullptr) {
        emit<"%s%s:%u\n">(syntax().comment_mark, debug_source_name(point->file_index), point->line);
    }
}

[[gnu::noinline, gnu::cold]] bool print_local_name(uint32_t variable)
{
    const char* name = debug_local_name(*code_scan.debug_routine, variable);
    if (name == nullptr) {
        return false;
    }
    emit<"%s">(name);
    return true;
}

// A variable as the syntax spells it without names: the stack (as an operand), a local
// (1 to 15) or a global, at most 8 characters. Made afresh whenever the syntax changes,
// so that a name is one copy with no branch on the variable.
struct VariableSpelling {
    char text[8];
    size_t length;
};

const VariableSpelling* variable_spellings()
{
    static VariableSpelling spellings[256];
    static const ListingSyntax* spelt_for = nullptr;
    const ListingSyntax& spelling = syntax();
    if (spelt_for != &spelling) [[unlikely]] {
        spelt_for = &spelling;
        static constexpr char digits[] = "0123456789abcdef";
        spellings[0] = {{}, spelling.stack_operand.length};
        std::memcpy(spellings[0].text, spelling.stack_operand.text, sizeof spellings[0].text);
        // Local 1 is number 0.
        static constexpr SizedText hex_locals[] = {"00", "01", "02", "03", "04", "05", "06", "07",
                                                   "08", "09", "0a", "0b", "0c", "0d", "0e"};
        static constexpr SizedText decimal_locals[] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                                       "8", "9", "10", "11", "12", "13", "14"};
        const SizedText& prefix = spelling.local_prefix;
        for (uint32_t local = 0; local < 15; ++local) {
            const SizedText& number = spelling.decimal_locals ? decimal_locals[local] : hex_locals[local];
            VariableSpelling& spelt = spellings[local + 1];
            spelt.length = std::min(prefix.length + number.length, sizeof spelt.text);
            std::memcpy(spelt.text, prefix.text, prefix.length);
            std::memcpy(spelt.text + prefix.length, number.text, spelt.length - prefix.length);
        }
        for (uint32_t global = 0; global < 240; ++global) {
            spellings[global + 16] = {{spelling.global_letter, digits[global >> 4], digits[global & 15]}, 3};
        }
    }
    return spellings;
}

// The name a debug file gives a local of the routine, or a global's name from a debug
// file or (with -s) from the story; false where there is none.
[[gnu::noinline, gnu::cold]] bool print_source_variable_name(uint32_t variable)
{
    if (variable >= 1 && variable <= 15) {
        return code_scan.debug_routine != nullptr && print_local_name(variable);
    }
    // A debug file's names come without -s: they are the names the source gave.
    return variable > 15 && (listing_options.symbolic || debug_file.loaded) && print_global_name(variable - 16);
}

}  // namespace

// Takes the unpacked header address, not the packed operand. The name brings its own leading
// space, so nothing is left behind when the debug file has no routine there.
void print_routine_name(uint32_t header)
{
    if (const DebugRoutine* routine = debug_routine_at(header)) {
        emit<" <%s>">(routine->name.c_str());
    }
}

void print_line_prefix(uint32_t pc)
{
    if (code_scan.debug_routine != nullptr) [[unlikely]] {
        print_source_line(pc);
    }
    if (listing_options.labels) {
        // Asks without insisting, because an instruction need not be a jump target; 0 means that
        // no label stands here.
        const int32_t number = label_number_at(pc, false);
        if (number != 0) {
            emit<"%c%04d: ">(syntax().label_letter, number);
        } else {
            // Seven spaces, the width of a letter, four digits, colon and space, keep unlabelled
            // lines in the same column.
            emit<"       ">();
        }
    } else {
        emit<"%5lx:  ">(static_cast<unsigned long>(pc));
    }
}

// Needs a record whose info pointer is set, as the decoder's recorded form leaves it.
void print_instruction(const DecodedInstruction& instruction)
{
    const OpcodeInfo& info = *instruction.info;
    if (listing_options.hex_dump) {
        print_instruction_hex(instruction);
    }
    print_opcode_name(info);
    // In the grouped form the first operand, the routine, stands outside the parentheses: with
    // three operands the line reads routine, " (", second, separator, third, ")". A call with one
    // operand gets no parentheses, which is why the closing one tests for at least two.
    const bool grouped_call = syntax().groups_call_arguments && info.flow == FlowKind::call;
    for (int index = 0; index < instruction.operand_count; ++index) {
        if (index > 0) {
            if (grouped_call && index == 1) {
                emit<" (">();
            } else {
                emit<"%s">(syntax().operand_separator);
            }
        }
        spell_operand(instruction, index);
    }
    if (grouped_call && instruction.operand_count >= 2) {
        emit<")">();
    }
    // Without operands the padded opcode name already leaves a gap, so the space is added only
    // after an operand.
    if (instruction.operand_count >= 1 && info.result != ResultKind::none) {
        emit<" ">();
    }
    if (instruction.has_store) {
        spell_store(instruction.store_variable);
        if (instruction.has_branch) {
            emit<" ">();
        }
    }
    if (instruction.has_branch) {
        spell_branch(instruction);
    }
    if (instruction.has_text) {
        // A copy, because print_quoted_zstring takes its address by reference and the record is
        // const.
        uint32_t address = instruction.text_start;
        print_quoted_zstring(address);
    }
    emit<"\n">();
}

void print_instruction_hex(const DecodedInstruction& instruction)
{
    // Everything before an embedded string is the instruction's own bytes in order:
    // opcode byte(s), type byte or word, operands, store byte, branch bytes. Each is
    // "%02x ", and "..." stands for the string; up to eight columns are padded to the
    // width of eight.
    const uint32_t bytes_end = instruction.has_text ? instruction.text_start : instruction.end;
    // At most 41 columns of bytes (an instruction has 23 at most).
    const uint32_t count = bytes_end > instruction.start ? std::min(bytes_end - instruction.start, 41u) : 0;
    int columns = static_cast<int>(count);
    // The decoder has just read these bytes, so they are nearly always where the span it
    // read the opcode through holds them all, and are read there in place.
    const StorySpan& span = instruction.span;
    const uint32_t offset = instruction.start - span.first;
    uint8_t fetched[41];
    const uint8_t* bytes = fetched;
    if (span_holds(span, instruction.start) && count <= span.length - offset) {
        bytes = span.bytes + offset;
    } else {
        uint32_t address = instruction.start;
        for (uint32_t i = 0; i < count; ++i) {
            fetched[i] = fetch_byte(address);
        }
    }
    emit_each<"%02x ">(bytes, count);
    if (instruction.has_text) {
        emit<"...">();
        ++columns;
    }
    if (columns <= 8) {
        static constexpr char spaces[] = "                        ";
        emit_text(spaces, static_cast<size_t>(3 * (8 - columns)));
    } else {
        emit<"\n%31s">("");
    }
}

void print_opcode_name(const OpcodeInfo& info)
{
    char name[16];
    spell_name(info.name, name);
    emit_text(name, sizeof name);
}

void spell_operand(const DecodedInstruction& instruction, int index)
{
    const Operand& operand = instruction.operands[index];
    const bool small = operand.type == OperandType::small_constant;
    const uint16_t value = operand.value;
    switch (operand.kind) {
    case OperandKind::unexpected:
        flush_output();
        std::fprintf(stderr, "\nWarning: Unexpected Parameter #%d near %05lx\n", index,
                     static_cast<unsigned long>(operand.end_address));
        print_constant(value, small);
        break;
    case OperandKind::value: {
        const int32_t number = string_number_at(unpack_string(value));
        if (number != 0) {
            print_string_number(number);
        }
        if (is_word_entry(value)) {
            if (number != 0) {
                emit<" %s ">(syntax().or_word);
            }
            uint32_t address = value;
            print_quoted_zstring(address);
        } else if (number == 0) {
            print_constant(value, small);
        }
        break;
    }
    case OperandKind::variable:
        print_variable_name(value);
        break;
    case OperandKind::number:
        print_constant(value, small);
        break;
    case OperandKind::address:
        if (is_word_entry(value)) {
            uint32_t address = value;
            print_quoted_zstring(address);
        } else {
            print_constant(value, small);
        }
        break;
    case OperandKind::routine: {
        const uint32_t header = unpack_routine(value);
        if (!listing_options.labels) {
            emit<"%lx">(static_cast<unsigned long>(header));
            if (debug_file.loaded) [[unlikely]] {
                print_routine_name(header);
            }
        } else if (value == 0) {
            print_constant(value, small);
        } else {
            const int32_t number = routine_number_at(header, false);
            if (number != 0) {
                emit<"%c%04d">(syntax().routine_letter, number);
            } else {
                warn("\nWarning: found call to nonexistent routine!\n");
                emit<"%lx">(static_cast<unsigned long>(header));
            }
            if (debug_file.loaded) [[unlikely]] {
                print_routine_name(header);
            }
        }
        break;
    }
    case OperandKind::object:
        if (value == 0 || !print_object_short_name(value)) {
            print_constant(value, small);
        }
        break;
    case OperandKind::packed_string: {
        const uint32_t address = unpack_string(value);
        const int32_t number = string_number_at(address);
        if (number != 0) {
            print_string_number(number);
        } else {
            warn("\nWarning: printing of nonexistent string\n");
            emit<"%lx">(static_cast<unsigned long>(address));
        }
        break;
    }
    case OperandKind::label:
        if (listing_options.labels) {
            emit<"%c%04d">(syntax().label_letter, label_number_at(operand.target, true));
        } else {
            emit<"%lx">(static_cast<unsigned long>(operand.target));
        }
        break;
    case OperandKind::character: {
        const int c = value & 0xFF;
        if (c >= 0x20 && c <= 0x7E) {
            emit<"'%c'">(c);
        } else {
            print_constant(value, small);
        }
        break;
    }
    case OperandKind::text_style:
        if (!print_named(text_styles, value)) {
            print_constant(value, small);
        }
        break;
    case OperandKind::stream:
        if (!print_named(output_streams, static_cast<int16_t>(value))) {
            print_constant(value, small);
        }
        break;
    case OperandKind::indirect_variable:
        emit<"[">();
        print_variable_name(value);
        emit<"]">();
        break;
    case OperandKind::property:
        if (!print_property_name(inform_tables.property_names_start, value)) {
            print_constant(value, small);
        }
        break;
    case OperandKind::attribute:
        if (!print_attribute_name(inform_tables.attribute_names_start, value)) {
            print_constant(value, small);
        }
        break;
    }
}

void spell_store(uint8_t variable)
{
    emit<"-> ">();
    // Storing to variable 0 pushes on the stack whereas reading it pulls, so the syntax has a
    // separate spelling for each.
    if (variable == 0) {
        emit<"%s">(syntax().stack_store);
    } else {
        print_variable_name(variable);
    }
}

// Offsets 0 and 1 mean return false and return true; the decoder computes no target for them, so
// they must be ruled out before branch_target is used. For any other offset the target is the
// address after the branch bytes plus the offset minus 2: a branch byte of 0xC5 is short, taken on
// true, and leads 3 bytes past itself.
void spell_branch(const DecodedInstruction& instruction)
{
    const ListingSyntax& spelling = syntax();
    const int32_t offset = instruction.branch_offset;
    const bool returns = offset == 0 || offset == 1;
    if (listing_options.labels && instruction.long_branch && !returns) {
        emit<"%s">(spelling.long_branch_mark);
    }
    emit<"%s%s">(instruction.branch_on_true ? spelling.branch_on_true : spelling.branch_on_false,
                 spelling.branch_separator);
    if (offset == 0) {
        emit<"%s">(spelling.return_false);
    } else if (offset == 1) {
        emit<"%s">(spelling.return_true);
    } else if (listing_options.labels) {
        emit<"%c%04d">(spelling.label_letter, label_number_at(instruction.branch_target, true));
    } else {
        emit<"%lx">(static_cast<unsigned long>(instruction.branch_target));
    }
}

void print_variable_name(uint32_t variable)
{
    if (code_scan.debug_routine != nullptr || listing_options.symbolic || debug_file.loaded) [[unlikely]] {
        if (print_source_variable_name(variable)) {
            return;
        }
    }
    const VariableSpelling& spelling = variable_spellings()[variable & 0xFF];
    emit_text(spelling.text, spelling.length);
}

void print_constant(uint16_t value, bool small_constant)
{
    // The number of digits shows the operand's size: 5 is #05 as a small constant and #0005 as a
    // large one.
    if (small_constant) {
        emit<"#%02x">(static_cast<unsigned>(value));
    } else {
        emit<"#%04x">(static_cast<unsigned>(value));
    }
}

bool print_object_short_name(uint32_t object_number)
{
    // Skips to the property table address in the object entry: 4 attribute bytes and 3 one-byte
    // object numbers up to version 3, then 6 attribute bytes and 3 words.
    uint32_t entry = entry_address(object_number) + (story_header.version <= 3 ? 7 : 12);
    uint32_t name = fetch_word(entry);
    // The property table opens with the length of the short name, and 0 means there is none.
    // Reading it also moves name on to the text itself, so the call below depends on this read.
    if (fetch_byte(name) == 0) {
        return false;
    }
    print_quoted_zstring(name);
    return true;
}

void print_quoted_zstring(uint32_t& address)
{
    emit<"\"">();
    decode_zstring(address);
    emit<"\"">();
}

void hex_dump_range(uint32_t first, uint32_t last)
{
    if (first > last) {
        return;
    }
    for (uint32_t line = first & ~uint32_t{15}; line <= last; line += 16) {
        // Places from to to - 1 of the line are in the range; those before and after it
        // are blank in both columns.
        const uint32_t from = std::max(line, first) - line;
        const uint32_t to = std::min(last - line, uint32_t{15}) + 1;
        uint8_t bytes[16];
        char shown[16];
        std::memset(shown, ' ', sizeof shown);
        uint32_t address = line + from;
        for (uint32_t i = from; i < to; ++i) {
            const uint8_t c = fetch_byte(address);
            bytes[i] = c;
            shown[i] = (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '.';
        }
        static constexpr char blanks[] = "                                                ";
        emit<"%5lx: ">(static_cast<unsigned long>(line));
        emit_text(blanks, 3 * from);
        emit_each<"%02x ">(bytes + from, to - from);
        emit_text(blanks, 3 * (16 - to));
        emit_text(shown, sizeof shown);
        emit<"\n">();
        if (line > 0xFFFFFFFFu - 16) {
            break;
        }
    }
}

// Leaves its line unfinished; the caller ends it.
void print_area_note(const char* heading, uint32_t address)
{
    emit<"\n[%s">(heading);
    if (!listing_options.labels) {
        emit<" at %lx">(static_cast<unsigned long>(address));
    }
    emit<"]">();
}

// The last address is inclusive, whereas CodeScan's data_end is exclusive, so a caller starting
// from data_end has to pass one less.
void print_data_area(uint32_t first, uint32_t last)
{
    print_area_note("Start of data", first);
    emit<"\n\n">();
    hex_dump_range(first, last);
    print_area_note("End of data", last);
    emit<"\n">();
}
