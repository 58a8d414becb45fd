// The dictionary: its measure (also used by the story map) and its report.
#pragma once

#include <cstdint>

struct DictionaryLayout {
    uint32_t dictionary_start;
    uint32_t dictionary_end;
    uint32_t dictionary_entry_count;
};

DictionaryLayout measure_dictionary();
void report_dictionary(int columns);
