// The listing line of one instruction in either syntax, and the hex dump of data.
#pragma once

#include <cstdint>

#include "instruction_decoder.h"

// Every piece of a line goes into the formatter's line sink (output_formatter.h), decoded
// strings and names included, so no piece can overtake another.

// With a debug file, a sequence point's source line first, as a comment line of its own.
void print_line_prefix(uint32_t pc);
// With a debug file, " <name>" for the routine whose header is at the address.
[[gnu::noinline, gnu::cold]] void print_routine_name(uint32_t header);
// The rest of the line: hex bytes with -d, name, operands, store, branch, text, line end.
void print_instruction(const DecodedInstruction& instruction);

void print_instruction_hex(const DecodedInstruction& instruction);
void print_opcode_name(const OpcodeInfo& info);
void spell_operand(const DecodedInstruction& instruction, int index);
void spell_store(uint8_t variable);
void spell_branch(const DecodedInstruction& instruction);

// A variable as an operand: 0 for the stack (popped), 1 to 15 a local, a global above.
void print_variable_name(uint32_t variable);
void print_constant(uint16_t value, bool small_constant);
bool print_object_short_name(uint32_t object_number);
// Leaves address just past the string.
void print_quoted_zstring(uint32_t& address);

// Both addresses inclusive; whole 16-byte lines from the one holding first.
void hex_dump_range(uint32_t first, uint32_t last);
// The note that opens or closes an area of the listing: "\n[Start of code" with the
// address when the listing has no labels, and "]"; the line end is the caller's.
void print_area_note(const char* heading, uint32_t address);
// Data among or before the code with -d: its notes and its hex dump, both inclusive.
void print_data_area(uint32_t first, uint32_t last);
