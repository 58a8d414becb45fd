// Notes under a routine's header line: the grammar lines that lead to it as an action,
// pre-action or parsing routine.
#pragma once

#include <cstdint>

#include "grammar_layout.h"

// The story's grammar as measured for this listing (all zero with -g).
void set_action_grammar(const GrammarLayout& layout);
void clear_action_notes();
void print_action_notes(uint32_t header);
