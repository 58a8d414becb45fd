// The abbreviation table: its measure (also used by the story map) and its report.
#pragma once

#include <cstdint>

struct AbbreviationLayout {
    uint32_t abbreviation_count;
    uint32_t abbreviation_table_start;
    uint32_t abbreviation_table_end;
    uint32_t abbreviation_data_start;
    uint32_t abbreviation_data_end;
};

AbbreviationLayout measure_abbreviations();
void report_abbreviations();
