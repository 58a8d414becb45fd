#include "grammar_lines.h"

void print_inform_line(uint32_t, uint32_t, ParserType, uint32_t, bool, uint32_t, uint32_t) {}
void report_routine_lists(const GrammarLayout&, uint32_t, uint32_t) {}
void report_prepositions(bool, uint32_t, ParserType) {}
void list_lines_for_action(uint32_t, uint32_t, uint32_t, ParserType, bool, uint32_t, uint32_t) {}
void list_lines_for_parsing_routine(uint32_t, uint32_t, uint32_t, ParserType, bool, uint32_t, uint32_t) {}
bool uses_parsing_routine(uint32_t, uint32_t, uint32_t) { return false; }
