// The grammar report: verb tables, and grammar lines of the Infocom layouts in words.
#pragma once

#include <cstdint>

#include "grammar_layout.h"

void report_grammar(bool symbolic);
void report_parse_tables(const GrammarLayout& layout, uint32_t attribute_names);
// verb: the verb number, or for infocom_v6 the verb record's address.
void print_grammar_line(uint32_t line, uint32_t verb, ParserType type, uint32_t object_count,
                        bool byte_preposition_numbers, uint32_t preposition_table_start,
                        uint32_t attribute_names);
