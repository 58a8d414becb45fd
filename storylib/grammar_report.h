// The grammar report: the verb tables with their lines, the routine lists and the prepositions.
#pragma once

#include <cstdint>

#include "grammar_layout.h"

void report_grammar(bool symbolic);
void report_parse_tables(const GrammarLayout& layout, uint32_t attribute_names);
