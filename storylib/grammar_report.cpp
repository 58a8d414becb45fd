#include "grammar_report.h"

#include "grammar_lines.h"
#include "inform_names.h"
#include "object_table.h"
#include "output_formatter.h"
#include "print_format.h"
#include "story_file.h"
#include "text_decoder.h"

namespace {

// The raw bytes of one line, then the filler that lines the words of short lines up.
// Returns the line's size.
uint32_t print_line_bytes(uint32_t line, ParserType type)
{
    uint32_t size = grammar_line_size(line, type);
    emit<"    [">();
    uint32_t address = line;
    for (uint32_t i = 0; i < size; ++i) {
        uint8_t byte = fetch_byte(address);
        if (type == ParserType::inform_gv2 && i > 0)
            emit<" ">();
        emit<"%02x">(byte);
        if (type != ParserType::inform_gv2 && i + 1 < size)
            emit<" ">();
    }
    emit<"] ">();
    for (uint32_t i = size; i < 8; ++i)
        emit<"   ">();
    return size;
}

void print_entry_table(const GrammarLayout& layout, uint32_t table, uint32_t record, uint32_t object_count,
                       const char* heading, GrammarLineBudget& budget)
{
    emit<"%s">(heading);
    uint32_t address = table;
    uint32_t count = fetch_word(address);
    uint32_t words = object_count == 1 ? 3 : 5;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = address;
        spend_line_bytes(budget, 2 * words);
        emit<"    [">();
        for (uint32_t w = 0; w < words; ++w)
            if (w == 0)
                emit<"%04x">(fetch_word(address));
            else
                emit<" %04x">(fetch_word(address));
        emit<"] ">();
        print_grammar_line(layout, entry, record, object_count, 0);
        emit<"\n">();
    }
}

void report_v6_tables(const GrammarLayout& layout)
{
    GrammarLineBudget budget = start_line_budget();
    for (uint32_t i = 0; i < layout.verb_count; ++i) {
        uint32_t record = layout.verb_table_start + 8 * i;
        emit<"\n%3u. @ $%04x, verb = ">(i, record);
        print_dictionary_words(record, 0, 1, ParserType::infocom_v6);
        uint32_t address = record;
        uint32_t words[4];
        for (uint32_t& word : words)
            word = fetch_word(address);
        emit<"\n    Main data">();
        emit<"\n    [">();
        emit<"%04x %04x %04x %04x">(words[0], words[1], words[2], words[3]);
        emit<"] ">();
        print_grammar_line(layout, record, record, 0, 0);
        if (words[2] != 0)
            print_entry_table(layout, words[2], record, 1, "\n    One object entries:\n", budget);
        if (words[3] != 0)
            print_entry_table(layout, words[3], record, 2, "\n    Two object entries:\n", budget);
    }
}

}  // namespace

void report_parse_tables(const GrammarLayout& layout, uint32_t attribute_names)
{
    emit<"\n    **** Parse tables ****\n\n">();
    emit<"  Verb entries = %u\n">(layout.verb_count);
    if (layout.parser_type == ParserType::infocom_v6) {
        report_v6_tables(layout);
        return;
    }
    GrammarLineBudget budget = start_line_budget();
    for (uint32_t i = 0; i < layout.verb_count; ++i) {
        uint32_t address = grammar_block(layout.verb_table_start, i);
        uint32_t lines = fetch_byte(address);
        uint32_t verb = 255 - i;
        // Signed: the 257th verb of a damaged table is number -1.
        emit<"\n%3d. %u entr%s, verb = ">(static_cast<int>(verb), lines, lines == 1 ? "y" : "ies");
        print_dictionary_words(verb, 0, 0x40, layout.parser_type);
        emit<"\n">();
        for (uint32_t line = 0; line < lines; ++line) {
            spend_line_bytes(budget, grammar_line_size(address, layout.parser_type));
            uint32_t size = print_line_bytes(address, layout.parser_type);
            print_grammar_line(layout, address, verb, 0, attribute_names);
            emit<"\n">();
            address += size;
        }
    }
}

void report_grammar(bool symbolic)
{
    DictionarySearchMemo memo;
    GrammarLayout layout = measure_grammar();
    if (layout.verb_count == 0) {
        emit<"\n    **** There are no parse tables ****\n\n">();
        emit<"  Verb entries = 0\n\n">();
        return;
    }
    uint32_t attribute_names = 0;
    uint32_t action_names = 0;
    if (symbolic) {
        ObjectLayout objects = measure_objects();
        InformNameTables tables = find_inform_tables(objects.property_data_end);
        attribute_names = tables.attribute_names_start;
        if (attribute_names != 0)
            action_names = tables.attribute_names_end + 1;
    }
    report_parse_tables(layout, attribute_names);
    report_routine_lists(layout, attribute_names, action_names);
    if (layout.parser_type != ParserType::infocom_v6)
        report_prepositions(layout);
}
