#include "inform_names.h"

SymbolTable symbol_table;

bool is_inform6_story() { return false; }
InformNameTables find_inform_tables(uint32_t) { return {}; }
void read_symbol_file(const char*) {}
void clear_symbol_table() { symbol_table = {}; }
bool print_story_name(uint32_t, uint32_t) { return false; }
bool print_attribute_name(uint32_t, uint32_t) { return false; }
bool print_property_name(uint32_t, uint32_t) { return false; }
bool print_action_name(uint32_t, uint32_t) { return false; }
bool print_global_name(uint32_t) { return false; }
