#include "grammar_layout.h"

GrammarLayout measure_grammar() { return {}; }
uint32_t find_dictionary_word(uint32_t, uint32_t, uint32_t, ParserType) { return 0; }
void print_dictionary_words(uint32_t, uint32_t, uint32_t, ParserType) {}
void print_preposition(uint32_t, bool, uint32_t) {}
