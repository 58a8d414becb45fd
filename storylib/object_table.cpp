#include "object_table.h"

uint32_t entry_address(uint32_t) { return 0; }
ObjectLayout measure_objects() { return {}; }
void report_objects(bool) {}
void report_object_tree() {}
void print_short_name(uint32_t) {}
void print_property_list(uint32_t, uint32_t) {}
