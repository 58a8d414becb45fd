// Inform 6 name tables in the story, and the user symbol file read with -u. The print_
// functions fall back on the compiler debug file's names (-k) where the story's tables
// give none, before the symbol file's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct InformNameTables {
    uint32_t inform_version;
    uint32_t class_numbers_start;
    uint32_t class_numbers_end;
    uint32_t property_names_start;
    uint32_t property_names_end;
    uint32_t attribute_names_start;
    uint32_t attribute_names_end;
};

// Names from the user symbol file; an empty string is an empty element.
struct SymbolTable {
    std::vector<std::string> globals;
    std::vector<std::string> attributes;
    std::vector<std::string> properties;
};

extern SymbolTable symbol_table;

bool is_inform6_story();
InformNameTables find_inform_tables(uint32_t property_data_end);
void read_symbol_file(const char* path);
void clear_symbol_table();

bool print_story_name(uint32_t table, uint32_t index);
bool print_attribute_name(uint32_t table, uint32_t number);
bool print_property_name(uint32_t table, uint32_t number);
bool print_action_name(uint32_t table, uint32_t number);
bool print_global_name(uint32_t number);
