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
// A word a grammar names (a verb, a preposition, a token's word) is a dictionary word: it
// is decoded as the dictionary report decodes an entry, from the dictionary's text bytes
// alone and without abbreviations, so that a damaged table pointing at a string without an
// end bit prints a few characters rather than the rest of the story.
void print_grammar_word(uint32_t address);

// A damaged grammar may have every verb name the same block of lines, or every record the
// same table of entries: listed for each, they would print without practical limit. The
// lines of a real grammar lie one after another, so what one listing or walk goes through
// fits in the story; one that goes through more lines than that fails ("\nFatal: grammar
// table lists more lines than the story holds\n").
struct GrammarLineBudget {
    uint64_t bytes_left;
};
GrammarLineBudget start_line_budget();
// A line of size 0 counts as one byte.
void spend_line_bytes(GrammarLineBudget& budget, uint32_t size);
