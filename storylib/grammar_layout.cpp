#include "grammar_layout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fatal.h"
#include "output_formatter.h"
#include "print_format.h"
#include "story_file.h"
#include "text_decoder.h"

namespace {

struct DictionaryGeometry {
    uint32_t first_entry;
    uint32_t entry_length;
    uint32_t entry_count;
};

DictionaryGeometry dictionary_geometry()
{
    uint32_t address = story_header.dictionary;
    uint32_t separators = fetch_byte(address);
    address += separators;
    DictionaryGeometry geometry{};
    geometry.entry_length = fetch_byte(address);
    geometry.entry_count = fetch_word(address);
    geometry.first_entry = address;
    return geometry;
}

uint8_t byte_at(uint32_t address)
{
    return fetch_byte(address);
}

uint16_t word_at(uint32_t address)
{
    return fetch_word(address);
}

uint32_t text_bytes()
{
    return story_header.version <= 3 ? 4 : 6;
}


// A grammar version 1 line holds bytes that no grammar version 2 line of the same
// size would: its parameter count is at most 6 and no token lies in 9..15 or 112..127.
bool looks_like_gv2_lines(uint32_t block, uint32_t lines)
{
    uint32_t address = block + 1;
    for (uint32_t line = 0; line < lines; ++line) {
        if (fetch_byte(address) > 6)
            return true;
        for (int i = 0; i < 6; ++i) {
            uint8_t token = fetch_byte(address);
            if ((token >= 9 && token <= 15) || (token >= 112 && token <= 127))
                return true;
        }
        ++address;
    }
    return false;
}

// The first verb whose block has lines and is followed by another verb's pointer: its
// size gives the mean line length. With one verb, or when the first blocks are empty,
// the table holds no second pointer to measure against.
bool find_sample_block(uint32_t verb_table, uint32_t verb_count, uint32_t& block, uint32_t& size,
                       uint32_t& lines)
{
    for (uint32_t verb = 0; verb + 1 < verb_count; ++verb) {
        uint32_t here = word_at(verb_table + 2 * verb);
        uint32_t count = byte_at(here);
        if (count == 0)
            continue;
        block = here;
        size = word_at(verb_table + 2 * verb + 2) - here;
        lines = count;
        return true;
    }
    return false;
}

void decide_layout(GrammarLayout& layout)
{
    uint32_t first_block = layout.grammar_data_start;
    uint32_t block = 0;
    uint32_t size = 0;
    uint32_t lines = 0;
    bool sampled = find_sample_block(layout.verb_table_start, layout.verb_count, block, size, lines);

    if (layout.parser_type <= ParserType::infocom_v6) {
        if (sampled)
            layout.parser_type = (size - 1) / lines <= 7 ? ParserType::infocom_variable : ParserType::infocom_fixed;
        return;
    }
    if (layout.parser_type != ParserType::inform_gv1)
        return;
    if (!sampled) {
        // Nothing to measure: the lines of the first verb alone decide.
        if (looks_like_gv2_lines(first_block, byte_at(first_block)))
            layout.parser_type = ParserType::inform_gv2;
        return;
    }
    if (size % 3 == 1) {
        if (size != 8 * lines + 1 || looks_like_gv2_lines(block, lines))
            layout.parser_type = ParserType::inform_gv2;
    } else if (size % 8 != 1) {
        flush_output();
        std::fputs("Grammar table illegal size!", stderr);
    }
}

struct SizingResult {
    uint32_t highest_action = 0;
    bool any_routine = false;
    uint32_t highest_routine = 0;
    uint32_t end = 0;
};

SizingResult size_grammar(const GrammarLayout& layout)
{
    SizingResult result;
    ParserType type = layout.parser_type;
    uint32_t address = 0;
    for (uint32_t verb = 0; verb < layout.verb_count; ++verb) {
        address = word_at(layout.verb_table_start + 2 * verb);
        uint32_t lines = fetch_byte(address);
        for (uint32_t line = 0; line < lines; ++line) {
            uint32_t action = grammar_line_action(address, type);
            if (type == ParserType::inform5 || type == ParserType::inform_gv1) {
                for (uint32_t i = 1; i <= 6; ++i) {
                    uint8_t token = byte_at(address + i);
                    if (token >= 16 && token <= 111) {
                        uint32_t routine = (token - 16u) & 31u;
                        if (!result.any_routine || routine > result.highest_routine)
                            result.highest_routine = routine;
                        result.any_routine = true;
                    }
                }
            }
            address += grammar_line_size(address, type);
            if (action > result.highest_action)
                result.highest_action = action;
        }
    }
    result.end = address;
    return result;
}

void measure_v6_layout(GrammarLayout& layout)
{
    layout.parser_type = ParserType::infocom_v6;
    layout.action_table_start = word_at(story_header.object_table - 4u);
    layout.preaction_table_start = word_at(story_header.object_table - 2u);
    layout.action_count = (layout.preaction_table_start - layout.action_table_start) / 2;

    DictionaryGeometry dictionary = dictionary_geometry();
    bool found = false;
    uint32_t lowest = 0;
    uint32_t highest_end = 0;
    uint32_t lowest_table = 0xFFFF;
    uint32_t table_end = 0;
    for (uint32_t i = 0; i < dictionary.entry_count; ++i) {
        uint32_t entry = dictionary.first_entry + i * dictionary.entry_length;
        uint8_t flags = byte_at(entry + dictionary.entry_length - 1);
        if (!(flags & 1) || (flags & 0x80))
            continue;
        uint32_t record = word_at(entry + 6);
        if (record == 0 || record >= layout.action_table_start)
            continue;
        if (!found || record < lowest)
            lowest = record;
        if (!found || record + 8 > highest_end)
            highest_end = record + 8;
        found = true;
        for (uint32_t slot = 0; slot < 2; ++slot) {
            uint32_t table = word_at(record + 4 + 2 * slot);
            if (table == 0)
                continue;
            if (table < lowest_table)
                lowest_table = table;
            if (table >= table_end)
                table_end = table + 2 + (slot == 0 ? 6 : 10) * word_at(table);
        }
    }
    if (!found)
        return;
    layout.verb_count = (highest_end - lowest) / 8;
    layout.verb_table_start = lowest;
    layout.grammar_data_start = lowest_table;
    layout.preposition_table_start = table_end;
    layout.preposition_table_end = table_end;
}

// While a DictionarySearchMemo lives: for each mask and parser type asked for, the
// matching entries as (grammar value, entry) pairs, found in one pass.
struct SearchMemo {
    struct Matches {
        uint64_t key;
        // The first entry of each value below 256, 0 for none: the values of every layout
        // but Infocom's version 6 are bytes, and every grammar line asks for the first word
        // of its verb.
        std::array<uint32_t, 256> first{};
        // In dictionary order, and sorted (so that the entries of one value lie together,
        // in dictionary order) the first time a search needs more than the first entries.
        std::vector<std::pair<uint32_t, uint32_t>> entries;
        bool sorted = false;
    };
    int users = 0;
    std::vector<Matches> matches;
    // For dictionaries too large for the lists: the first match of each value asked for.
    std::unordered_map<uint64_t, uint32_t> first_matches;
    // The preposition table, read as far as the look-ups so far needed: every grammar
    // token names its preposition by number, and a scan from the table's start for each
    // would cost a damaged story's whole table per token.
    struct PrepositionIndex {
        bool started = false;
        uint32_t table = 0;
        bool byte_numbers = false;
        uint32_t next_entry = 0;    // address of the first entry not read yet
        uint32_t entries_left = 0;  // entries not read yet
        std::array<int32_t, 256> first_word{};  // word of the first entry with the number; -1 none
    } prepositions;
};
SearchMemo search_memo;

// Larger dictionaries (malformed ones) keep only the first match of each value asked for:
// their lists could outgrow one allocation of the 16-bit build.
constexpr uint32_t largest_remembered_dictionary = 4096;

uint32_t search_dictionary(uint32_t start, uint32_t value, uint32_t mask, ParserType type);

// Does the entry's flag byte share a bit with the mask? Its grammar value goes to value.
bool entry_matches(uint32_t entry, uint32_t entry_length, uint32_t mask, ParserType type, uint32_t& value)
{
    if (type > ParserType::infocom_v6 && mask == 0x40)
        mask = 1;
    uint32_t flags = 0;
    if (type == ParserType::infocom_v6) {
        flags = byte_at(entry + entry_length - 1);
        value = word_at(entry + 6);
    } else {
        uint32_t data_offset = text_bytes();
        flags = byte_at(entry + data_offset);
        bool second = type <= ParserType::infocom_variable && mask == 0x40 && (flags & 3) != 1;
        value = byte_at(entry + data_offset + (second ? 2 : 1));
    }
    return (flags & mask) != 0;
}

void print_word_at(uint32_t address)
{
    emit<"\"">();
    print_grammar_word(address);
    emit<"\"">();
}

}  // namespace

uint32_t grammar_line_size(uint32_t line, ParserType type)
{
    static constexpr uint32_t variable_sizes[4] = {2, 4, 7, 0};
    switch (type) {
    case ParserType::infocom_variable:
        return variable_sizes[byte_at(line) >> 6];
    case ParserType::inform_gv2: {
        uint32_t address = line + 2;
        while (fetch_byte(address) != 15)
            address += 2;
        return address - line;
    }
    default:
        return 8;
    }
}

uint32_t grammar_line_action(uint32_t line, ParserType type)
{
    switch (type) {
    case ParserType::infocom_variable: return byte_at(line + 1);
    case ParserType::inform_gv2: return word_at(line) & 0x3FF;
    default: return byte_at(line + 7);
    }
}

uint32_t grammar_block(uint32_t verb_table_start, uint32_t verb_index)
{
    return word_at(verb_table_start + 2 * verb_index);
}

GrammarLayout measure_grammar()
{
    GrammarLayout layout{};
    layout.parser_type = ParserType::infocom_fixed;
    if (serial_is_inform_date()) {
        layout.parser_type = ParserType::inform5;
        if (story_header.user_area[4] > '5')
            layout.parser_type = ParserType::inform_gv1;
    }
    if (layout.parser_type <= ParserType::infocom_v6 && story_header.version == 6) {
        measure_v6_layout(layout);
        return layout;
    }

    layout.verb_table_start = story_header.dynamic_size;
    uint32_t first_block = word_at(layout.verb_table_start);
    if (first_block == 0)
        return layout;
    layout.verb_count = (first_block - layout.verb_table_start) / 2;
    layout.grammar_data_start = first_block;
    decide_layout(layout);

    SizingResult sizing = size_grammar(layout);
    layout.action_count = sizing.highest_action + 1;
    if (layout.parser_type == ParserType::inform5 || layout.parser_type == ParserType::inform_gv1)
        layout.parsing_routine_count = sizing.any_routine ? sizing.highest_routine + 1 : 0;

    // The compiler may pad the grammar with zero bytes before the action table.
    uint32_t address = sizing.end;
    while (byte_at(address) == 0)
        ++address;
    layout.action_table_start = address;
    layout.preaction_table_start = address + 2 * layout.action_count;

    if (layout.parser_type == ParserType::inform_gv2) {
        layout.preposition_table_start = layout.preaction_table_start;
        layout.preposition_table_end = layout.preaction_table_start;
        return layout;
    }
    uint32_t routines = layout.parser_type == ParserType::inform_gv1 ? layout.parsing_routine_count
                                                                       : layout.action_count;
    layout.preposition_table_start = layout.preaction_table_start + 2 * routines;
    uint32_t count = word_at(layout.preposition_table_start);
    if (byte_at(layout.preposition_table_start + 4) != 0) {
        layout.byte_preposition_numbers = true;
        layout.preposition_table_end = layout.preposition_table_start + 3 * count + 1;
    } else {
        layout.preposition_table_end = layout.preposition_table_start + 4 * count + 1;
    }
    return layout;
}

DictionarySearchMemo::DictionarySearchMemo()
{
    if (search_memo.users++ == 0) {
        search_memo.matches.clear();
        search_memo.first_matches.clear();
        search_memo.prepositions.started = false;
    }
}

DictionarySearchMemo::~DictionarySearchMemo()
{
    if (--search_memo.users == 0) {
        search_memo.matches.clear();
        search_memo.first_matches.clear();
        search_memo.prepositions.started = false;
    }
}

uint32_t find_dictionary_word(uint32_t start, uint32_t value, uint32_t mask, ParserType type)
{
    if (search_memo.users == 0)
        return search_dictionary(start, value, mask, type);
    DictionaryGeometry dictionary = dictionary_geometry();
    if (dictionary.entry_count > largest_remembered_dictionary || dictionary.entry_length == 0 ||
        (start != 0 && start < dictionary.first_entry)) {
        if (start != 0)
            return search_dictionary(start, value, mask, type);
        uint64_t first_key = (uint64_t(value) << 32) | (uint64_t(mask) << 8) | static_cast<uint32_t>(type);
        auto known = search_memo.first_matches.find(first_key);
        if (known == search_memo.first_matches.end())
            known = search_memo.first_matches.emplace(first_key, search_dictionary(0, value, mask, type)).first;
        return known->second;
    }

    uint64_t key = (uint64_t(mask) << 8) | static_cast<uint32_t>(type);
    auto known = std::find_if(search_memo.matches.begin(), search_memo.matches.end(),
                              [&](const SearchMemo::Matches& m) { return m.key == key; });
    if (known == search_memo.matches.end()) {
        // One pass over the dictionary gives every value's entries: each search from an
        // entry finds the next match, so the pass visits every matching entry in turn.
        SearchMemo::Matches found{key, {}, {}, false};
        for (uint32_t i = 0; i < dictionary.entry_count; ++i) {
            uint32_t entry = dictionary.first_entry + i * dictionary.entry_length;
            uint32_t entry_value = 0;
            if (!entry_matches(entry, dictionary.entry_length, mask, type, entry_value))
                continue;
            found.entries.emplace_back(entry_value, entry);
            if (entry_value < found.first.size() && found.first[entry_value] == 0)
                found.first[entry_value] = entry;
        }
        search_memo.matches.push_back(std::move(found));
        known = search_memo.matches.end() - 1;
    }
    if (start == 0 && value < known->first.size())
        return known->first[value];
    if (!known->sorted) {
        std::sort(known->entries.begin(), known->entries.end());
        known->sorted = true;
    }
    // The first entry of the value after start (from the first entry for start 0: no
    // entry lies at address 0).
    auto next = std::upper_bound(known->entries.begin(), known->entries.end(), std::make_pair(value, start));
    return next == known->entries.end() || next->first != value ? 0 : next->second;
}

namespace {

uint32_t search_dictionary(uint32_t start, uint32_t value, uint32_t mask, ParserType type)
{
    if (type > ParserType::infocom_v6 && mask == 0x40)
        mask = 1;
    DictionaryGeometry dictionary = dictionary_geometry();
    uint32_t index = 0;
    if (start != 0) {
        if (dictionary.entry_length == 0 || start < dictionary.first_entry)
            return 0;
        index = (start - dictionary.first_entry) / dictionary.entry_length + 1;
    }
    uint32_t data_offset = text_bytes();
    // Every grammar line names its verb through this search, so the common case of a
    // dictionary wholly inside the resident part is read straight from the resident block.
    uint64_t dictionary_end = dictionary.first_entry + uint64_t(dictionary.entry_length) * dictionary.entry_count;
    // The reads below reach at most 8 bytes into an entry (or its last byte).
    if (dictionary.entry_length > 0 && dictionary_end + 8 <= story.resident_bytes) {
        const uint8_t* entries = story.resident_block.data() + dictionary.first_entry;
        for (; index < dictionary.entry_count; ++index) {
            const uint8_t* e = entries + index * dictionary.entry_length;
            uint32_t flags = 0;
            uint32_t grammar_value = 0;
            if (type == ParserType::infocom_v6) {
                flags = e[dictionary.entry_length - 1];
                grammar_value = e[6] * 256u + e[7];
            } else {
                flags = e[data_offset];
                bool second = type <= ParserType::infocom_variable && mask == 0x40 && (flags & 3) != 1;
                grammar_value = e[data_offset + (second ? 2 : 1)];
            }
            if ((flags & mask) != 0 && grammar_value == value)
                return dictionary.first_entry + index * dictionary.entry_length;
        }
        return 0;
    }
    // With an entry length of 0 every entry is the same bytes, so the first answers for all
    // of a damaged dictionary's thousands (the grammar report searches once a line).
    const uint32_t searched = dictionary.entry_length == 0 ? std::min<uint32_t>(dictionary.entry_count, 1)
                                                           : dictionary.entry_count;
    for (; index < searched; ++index) {
        uint32_t entry = dictionary.first_entry + index * dictionary.entry_length;
        uint32_t flags = 0;
        uint32_t grammar_value = 0;
        if (type == ParserType::infocom_v6) {
            flags = byte_at(entry + dictionary.entry_length - 1);
            grammar_value = word_at(entry + 6);
        } else {
            flags = byte_at(entry + data_offset);
            bool second = type <= ParserType::infocom_variable && mask == 0x40 && (flags & 3) != 1;
            grammar_value = byte_at(entry + data_offset + (second ? 2 : 1));
        }
        if ((flags & mask) != 0 && grammar_value == value)
            return entry;
    }
    return 0;
}

}  // namespace

void print_dictionary_words(uint32_t value, uint32_t word_address, uint32_t mask, ParserType type)
{
    bool preposition = mask == 8;
    uint32_t word = preposition ? word_address : find_dictionary_word(0, value, mask, type);
    if (word == 0) {
        emit<" no-%s">(preposition ? "preposition" : "verb");
        return;
    }
    print_word_at(word);
    uint32_t printed = 1;
    bool synonyms = !preposition || type <= ParserType::infocom_variable;
    uint32_t next = 0;
    uint32_t from = preposition ? 0 : word;
    while (synonyms) {
        next = find_dictionary_word(from, value, mask, type);
        if (next == 0)
            break;
        from = next;
        if (preposition && next == word_address)
            continue;
        if (printed == 1) {
            emit<", synonyms = ">();
            set_indent(true);
        } else {
            emit<", ">();
        }
        print_word_at(next);
        ++printed;
    }
    set_indent(false);
}

void print_preposition(uint32_t number, bool byte_preposition_numbers, uint32_t preposition_table_start)
{
    SearchMemo::PrepositionIndex& index = search_memo.prepositions;
    if (search_memo.users == 0 || number >= index.first_word.size()) {
        uint32_t address = preposition_table_start;
        uint32_t count = fetch_word(address);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t word = fetch_word(address);
            uint32_t entry_number = byte_preposition_numbers ? fetch_byte(address) : fetch_word(address);
            if (entry_number == number) {
                print_grammar_word(word);
                return;
            }
        }
        return;
    }
    // The entries are read in table order, each once, and only as far as the first entry
    // of the number asked for: the same entries a scan from the start would read.
    if (!index.started || index.table != preposition_table_start || index.byte_numbers != byte_preposition_numbers) {
        index.started = true;
        index.table = preposition_table_start;
        index.byte_numbers = byte_preposition_numbers;
        index.next_entry = preposition_table_start;
        index.entries_left = fetch_word(index.next_entry);
        index.first_word.fill(-1);
    }
    while (index.first_word[number] < 0 && index.entries_left > 0) {
        --index.entries_left;
        uint32_t word = fetch_word(index.next_entry);
        uint32_t entry_number = byte_preposition_numbers ? fetch_byte(index.next_entry) : fetch_word(index.next_entry);
        if (entry_number < index.first_word.size() && index.first_word[entry_number] < 0)
            index.first_word[entry_number] = static_cast<int32_t>(word);
    }
    if (index.first_word[number] >= 0)
        print_grammar_word(static_cast<uint32_t>(index.first_word[number]));
}

void print_grammar_word(uint32_t address)
{
    decode_dictionary_word(address, text_bytes());
}

GrammarLineBudget start_line_budget()
{
    return {story.story_size};
}

void spend_line_bytes(GrammarLineBudget& budget, uint32_t size)
{
    const uint64_t spent = std::max<uint64_t>(size, 1);
    if (spent > budget.bytes_left)
        fatal("\nFatal: grammar table lists more lines than the story holds\n");
    budget.bytes_left -= spent;
}
