/*
 * Prints the grammar report: each verb with its words and its lines, as raw bytes and in words,
 * then the action and parsing routines and the prepositions. report_grammar measures the layout,
 * finds the name tables if symbolic names are wanted, and passes both down to the other reports.
 * print_grammar_line is the common way from a line's address to its text and chooses the printer
 * by parser type; the lists in grammar_lines.h use it too. Version 6 tables have a different shape
 * and take their own path through report_v6_tables.
 */
#include "grammar_report.h"

#include "grammar_lines.h"
#include "hex_text.h"
#include "inform_names.h"
#include "object_table.h"
#include "output_formatter.h"
#include "story_file.h"
#include "text_decoder.h"

namespace {

void print_verb_word(uint32_t verb, ParserType type)
{
    // In version 6 the word is sought by the address of the verb's record, elsewhere by the verb
    // number, and each goes with its own mask.
    uint32_t mask = type == ParserType::infocom_v6 ? 1 : 0x40;
    uint32_t word = find_dictionary_word(0, verb, mask, type);
    if (word == 0)
        print_formatted("no-verb");
    else
        print_grammar_word(word);
}

void print_v6_line(uint32_t entry, uint32_t record, uint32_t object_count)
{
    print_formatted("\"");
    print_verb_word(record, ParserType::infocom_v6);
    if (object_count > 0) {
        print_formatted(" ");
        // Past the action word come two words per object, a preposition and one read just to step
        // over it. With no objects the entry is not read, which is why a verb record can be passed
        // in its place.
        uint32_t address = entry + 2;
        for (uint32_t object = 0; object < object_count; ++object) {
            uint32_t preposition = fetch_word(address);
            fetch_word(address);
            if (preposition != 0) {
                print_grammar_word(preposition);
                print_formatted(" ");
            }
            print_formatted("OBJ");
            if (object + 1 < object_count)
                print_formatted(" ");
        }
    }
    print_formatted("\"");
}

void print_infocom_line(uint32_t line, uint32_t verb, ParserType type, bool byte_preposition_numbers,
                        uint32_t preposition_table_start)
{
    uint32_t address = line;
    uint32_t objects = 0;
    uint32_t prepositions[2] = {0, 0};
    if (type == ParserType::infocom_fixed) {
        objects = fetch_byte(address);
        uint32_t first = fetch_byte(address);
        uint32_t second = fetch_byte(address);
        // In the fixed layout a preposition has a whole byte, and a value below 128 counts as
        // none.
        prepositions[0] = first >= 128 ? first : 0;
        prepositions[1] = second >= 128 ? second : 0;
    } else {
        uint8_t first = fetch_byte(address);
        // The first byte packs two fields: 0x85 gives 2 objects and a low part of 5, and putting
        // back the top bits makes preposition 0xc5. A low part of 0 means no preposition.
        objects = first >> 6;
        if (first & 0x3F)
            prepositions[0] = (first & 0x3F) | 0xC0;
        if (objects == 2) {
            address = line + 4;
            uint8_t second = fetch_byte(address);
            if (second & 0x3F)
                prepositions[1] = (second & 0x3F) | 0xC0;
        }
    }
    // Two bits can hold 3 and a count byte up to 255, but there are two preposition slots. The
    // test comes before the opening quote, so the message stands alone.
    if (objects > 2) {
        print_formatted("Bad object count (%u)", objects);
        return;
    }
    print_formatted("\"");
    print_verb_word(verb, type);
    // Each preposition goes before the object of its position and is printed even when that object
    // is absent.
    for (uint32_t position = 0; position < 2; ++position) {
        if (prepositions[position] != 0) {
            print_formatted(" ");
            print_preposition(prepositions[position], byte_preposition_numbers, preposition_table_start);
        }
        if (objects > position)
            print_formatted(" OBJ");
    }
    print_formatted("\"");
}

// The raw bytes of one line, then the filler that lines the words of short lines up.
// Returns the line's size.
uint32_t print_line_bytes(uint32_t line, ParserType type)
{
    uint32_t size = grammar_line_size(line, type);
    print_formatted("    [");
    uint32_t address = line;
    for (uint32_t i = 0; i < size; ++i) {
        uint8_t byte = fetch_byte(address);
        // Both tests put one space between neighbouring bytes and none at the ends, so the text
        // has the same form.
        if (type == ParserType::inform_gv2 && i > 0)
            print_formatted("%s", " ");
        print_formatted("%s", hex_byte(byte));
        if (type != ParserType::inform_gv2 && i + 1 < size)
            print_formatted("%s", " ");
    }
    print_formatted("] ");
    // Two digits and a space for each byte short of 8: a line of 5 bytes gets 9 spaces, one of 8
    // or more gets none.
    for (uint32_t i = size; i < 8; ++i)
        print_formatted("   ");
    return size;
}

void print_entry_table(uint32_t table, uint32_t record, uint32_t object_count, const char* heading,
                       GrammarLineBudget& budget)
{
    print_formatted("%s", heading);
    uint32_t address = table;
    uint32_t count = fetch_word(address);
    // Reading exactly this many words leaves address on the next entry, so the count must fit the
    // table's object count.
    uint32_t words = object_count == 1 ? 3 : 5;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = address;
        spend_line_bytes(budget, 2 * words);
        print_formatted("    [");
        for (uint32_t w = 0; w < words; ++w)
            print_formatted(w == 0 ? "%04x" : " %04x", fetch_word(address));
        print_formatted("] ");
        print_grammar_line(entry, record, ParserType::infocom_v6, object_count, false, 0, 0);
        print_formatted("\n");
    }
}

void report_v6_tables(const GrammarLayout& layout)
{
    // One budget covers the tables of all verbs, so the report is charged as a whole.
    GrammarLineBudget budget = start_line_budget();
    for (uint32_t i = 0; i < layout.verb_count; ++i) {
        uint32_t record = layout.verb_table_start + 8 * i;
        print_formatted("\n%3u. @ $%04x, verb = ", i, record);
        print_dictionary_words(record, 0, 1, ParserType::infocom_v6);
        uint32_t address = record;
        uint32_t words[4];
        for (uint32_t& word : words)
            word = fetch_word(address);
        print_formatted("\n    Main data");
        print_formatted("\n    [");
        print_formatted("%04x %04x %04x %04x", words[0], words[1], words[2], words[3]);
        print_formatted("] ");
        print_grammar_line(record, record, ParserType::infocom_v6, 0, false, 0, 0);
        // Zero means the verb has no such table and must not be followed as an address.
        if (words[2] != 0)
            print_entry_table(words[2], record, 1, "\n    One object entries:\n", budget);
        if (words[3] != 0)
            print_entry_table(words[3], record, 2, "\n    Two object entries:\n", budget);
    }
}

}  // namespace

// For infocom_v6, verb is the record's address and the preposition and attribute arguments go
// unused; the other layouts take a verb number, and object_count has no effect on their text.
void print_grammar_line(uint32_t line, uint32_t verb, ParserType type, uint32_t object_count,
                        bool byte_preposition_numbers, uint32_t preposition_table_start,
                        uint32_t attribute_names)
{
    switch (type) {
    case ParserType::infocom_v6:
        print_v6_line(line, verb, object_count);
        break;
    case ParserType::infocom_fixed:
    case ParserType::infocom_variable:
        print_infocom_line(line, verb, type, byte_preposition_numbers, preposition_table_start);
        break;
    default:
        print_inform_line(line, verb, type, object_count, byte_preposition_numbers, preposition_table_start,
                          attribute_names);
        break;
    }
}

void report_parse_tables(const GrammarLayout& layout, uint32_t attribute_names)
{
    print_formatted("\n    **** Parse tables ****\n\n");
    print_formatted("  Verb entries = %u\n", layout.verb_count);
    if (layout.parser_type == ParserType::infocom_v6) {
        report_v6_tables(layout);
        return;
    }
    GrammarLineBudget budget = start_line_budget();
    for (uint32_t i = 0; i < layout.verb_count; ++i) {
        uint32_t address = grammar_block(layout.verb_table_start, i);
        // The fetch also moves address from the count byte to the first line.
        uint32_t lines = fetch_byte(address);
        uint32_t verb = 255 - i;
        // Signed: the 257th verb of a damaged table is number -1.
        print_formatted("\n%3d. %u entr%s, verb = ", static_cast<int>(verb), lines, lines == 1 ? "y" : "ies");
        print_dictionary_words(verb, 0, 0x40, layout.parser_type);
        print_formatted("\n");
        for (uint32_t line = 0; line < lines; ++line) {
            spend_line_bytes(budget, grammar_line_size(address, layout.parser_type));
            uint32_t size = print_line_bytes(address, layout.parser_type);
            print_grammar_line(address, verb, layout.parser_type, 0, layout.byte_preposition_numbers,
                               layout.preposition_table_start, attribute_names);
            print_formatted("\n");
            // Lines lie end to end, so the size just printed is the step to the next one.
            address += size;
        }
    }
}

void report_grammar(bool symbolic)
{
    // Not used by name below; it stays in scope until the report is done.
    DictionarySearchMemo memo;
    GrammarLayout layout = measure_grammar();
    if (layout.verb_count == 0) {
        print_formatted("\n    **** There are no parse tables ****\n\n");
        print_formatted("  Verb entries = 0\n\n");
        return;
    }
    uint32_t attribute_names = 0;
    uint32_t action_names = 0;
    if (symbolic) {
        ObjectLayout objects = measure_objects();
        // This call also prints the Inform version, which therefore appears ahead of the parse
        // tables.
        InformNameTables tables = find_inform_tables(objects.property_data_end);
        attribute_names = tables.attribute_names_start;
        if (attribute_names != 0)
            action_names = tables.attribute_names_end + 1;
    }
    report_parse_tables(layout, attribute_names);
    report_routine_lists(layout, attribute_names, action_names);
    // Version 6 entries hold the dictionary address of each preposition directly, so there is no
    // table of numbers to list.
    if (layout.parser_type != ParserType::infocom_v6)
        report_prepositions(layout.byte_preposition_numbers, layout.preposition_table_start, layout.parser_type);
}
