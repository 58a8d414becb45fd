#include "grammar_report.h"

void report_grammar(bool) {}
void report_parse_tables(const GrammarLayout&, uint32_t) {}
void print_grammar_line(uint32_t, uint32_t, ParserType, uint32_t, bool, uint32_t, uint32_t) {}
