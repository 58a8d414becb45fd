/*
 * Measures the abbreviation table and prints its strings. report_abbreviations takes the count and
 * start from measure_abbreviations, then reads the table again to decode each entry. Both loops
 * rely on fetch_word moving the address it is given to the next word.
 */
#include "abbreviations_report.h"

#include "output_formatter.h"
#include "print_format.h"
#include "story_file.h"
#include "text_decoder.h"

AbbreviationLayout measure_abbreviations()
{
    AbbreviationLayout layout{};
    if (story_header.abbreviations == 0)
        return layout;
    layout.abbreviation_count = story_header.version <= 2 ? 32 : 96;
    layout.abbreviation_table_start = story_header.abbreviations;
    // The end is the last byte itself: 96 entries from 0x40 end at 0xFF.
    layout.abbreviation_table_end = layout.abbreviation_table_start + 2 * layout.abbreviation_count - 1;
    uint32_t lowest = 0;
    uint32_t highest = 0;
    uint32_t address = layout.abbreviation_table_start;
    for (uint32_t i = 0; i < layout.abbreviation_count; ++i) {
        // Entries are word addresses, hence the doubling: 0x21 means byte 0x42.
        uint32_t string = 2u * fetch_word(address);
        if (lowest == 0 || string < lowest)
            lowest = string;
        if (highest == 0 || string > highest)
            highest = string;
    }
    layout.abbreviation_data_start = lowest;
    // The highest string ends at its first word with bit 15 set; one without it runs to
    // the end of the story and stops there with the read error.
    address = highest;
    // The body is empty because fetch_word does the stepping; address ends just past the final
    // word.
    while ((fetch_word(address) & 0x8000) == 0) {
    }
    layout.abbreviation_data_end = address - 1;
    return layout;
}

void report_abbreviations()
{
    const AbbreviationLayout layout = measure_abbreviations();
    emit<"\n    **** Abbreviations ****\n\n">();
    if (layout.abbreviation_count == 0) {
        emit<"No abbreviation information.\n">();
        return;
    }
    uint32_t address = layout.abbreviation_table_start;
    for (uint32_t i = 0; i < layout.abbreviation_count; ++i) {
        uint32_t string = 2u * fetch_word(address);
        emit<"[%2d] \"">(static_cast<int>(i));
        decode_zstring(string);
        emit<"\"\n">();
    }
}
