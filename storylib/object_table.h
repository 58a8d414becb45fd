// The object table: geometry, the object report and the object tree.
#pragma once

#include <cstdint>

struct ObjectLayout {
    uint32_t object_count;
    uint32_t object_table_start;
    uint32_t object_entries_end;   // last byte, inclusive
    uint32_t property_data_start;
    uint32_t property_data_end;    // the terminating size byte 0 of the highest property table
};

uint32_t entry_address(uint32_t object_number);
ObjectLayout measure_objects();
void report_objects(bool symbolic);
void report_object_tree();
void print_short_name(uint32_t object_number);
void print_property_list(uint32_t address, uint32_t property_names);
