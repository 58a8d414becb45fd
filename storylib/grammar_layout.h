// Parser tables: which of the six layouts a story uses, where each table lies,
// and the dictionary look-ups that grammar output needs.
#pragma once

#include <cstdint>

enum class ParserType : uint32_t {
    infocom_fixed = 0,
    infocom_variable = 1,
    infocom_v6 = 2,
    inform5 = 3,
    inform_gv1 = 4,
    inform_gv2 = 5,
};

struct GrammarLayout {
    ParserType parser_type;
    uint32_t verb_count;
    uint32_t action_count;
    uint32_t parsing_routine_count;
    bool byte_preposition_numbers;
    uint32_t verb_table_start;
    uint32_t grammar_data_start;
    uint32_t action_table_start;
    uint32_t preaction_table_start;
    uint32_t preposition_table_start;
    uint32_t preposition_table_end;
};

GrammarLayout measure_grammar();
uint32_t find_dictionary_word(uint32_t start, uint32_t value, uint32_t mask, ParserType type);

// While one of these lives, searches from the first entry are remembered: a report prints
// each verb's word once for every grammar line of the verb. Make one only around work on a
// single open story (the grammar report does).
struct DictionarySearchMemo {
    DictionarySearchMemo();
    ~DictionarySearchMemo();
    DictionarySearchMemo(const DictionarySearchMemo&) = delete;
    DictionarySearchMemo& operator=(const DictionarySearchMemo&) = delete;
};
void print_dictionary_words(uint32_t value, uint32_t word_address, uint32_t mask, ParserType type);
// One grammar line of the verb-table layouts (not infocom_v6): its size in bytes and its
// action number. An Infocom variable line whose top bits say 3 objects has size 0.
uint32_t grammar_line_size(uint32_t line, ParserType type);
uint32_t grammar_line_action(uint32_t line, ParserType type);
// The address of the grammar block of the verb at verb_index (verb number 255 - index).
uint32_t grammar_block(uint32_t verb_table_start, uint32_t verb_index);
void print_preposition(uint32_t number, bool byte_preposition_numbers, uint32_t preposition_table_start);
