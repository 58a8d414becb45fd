// Inform grammar lines in words, the action and parsing routine lists, the prepositions,
// and the cross-references from a routine to the grammar lines that lead to it.
#pragma once

#include <cstdint>

#include "grammar_layout.h"

void print_inform_line(uint32_t line, uint32_t verb, ParserType type, uint32_t object_count,
                       bool byte_preposition_numbers, uint32_t preposition_table_start,
                       uint32_t attribute_names);
void report_routine_lists(const GrammarLayout& layout, uint32_t attribute_names, uint32_t action_names);
void report_prepositions(bool byte_preposition_numbers, uint32_t preposition_table_start, ParserType type);

void list_lines_for_action(uint32_t action, uint32_t verb_table_start, uint32_t verb_count,
                           ParserType type, bool byte_preposition_numbers,
                           uint32_t preposition_table_start, uint32_t attribute_names);
// routine: a parsing-routine number for inform5 and inform_gv1, a routine address for inform_gv2.
void list_lines_for_parsing_routine(uint32_t routine, uint32_t verb_table_start, uint32_t verb_count,
                                    ParserType type, bool byte_preposition_numbers,
                                    uint32_t preposition_table_start, uint32_t attribute_names);
// The packed form of a routine address, as grammar version 2 routine tokens hold it.
uint32_t pack_routine(uint32_t address);
bool uses_parsing_routine(uint32_t routine_address, uint32_t verb_table_start, uint32_t verb_count);
