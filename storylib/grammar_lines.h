// Inform grammar lines in words, the action and parsing routine lists, the prepositions,
// and the cross-references from a routine to the grammar lines that lead to it.
#pragma once

#include <cstdint>

#include "grammar_layout.h"

// One grammar line in words, in any layout. verb: the verb number, or for infocom_v6 the
// verb record's address; object_count: an infocom_v6 entry's objects.
void print_grammar_line(const GrammarLayout& layout, uint32_t line, uint32_t verb, uint32_t object_count,
                        uint32_t attribute_names);
void report_routine_lists(const GrammarLayout& layout, uint32_t attribute_names, uint32_t action_names);
void report_prepositions(const GrammarLayout& layout);

void list_lines_for_action(const GrammarLayout& layout, uint32_t action, uint32_t attribute_names);
// routine: a parsing-routine number for inform5 and inform_gv1, a routine address for inform_gv2.
void list_lines_for_parsing_routine(const GrammarLayout& layout, uint32_t routine, uint32_t attribute_names);
// The packed form of a routine address, as grammar version 2 routine tokens hold it.
uint32_t pack_routine(uint32_t address);
bool uses_parsing_routine(const GrammarLayout& layout, uint32_t routine_address);
