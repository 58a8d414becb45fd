#include "grammar_lines.h"

#include <vector>

#include "grammar_report.h"
#include "inform_names.h"
#include "output_formatter.h"
#include "story_file.h"
#include "text_decoder.h"

namespace {

constexpr const char* gv1_token_names[9] = {
    "NOUN", "HELD", "MULTI", "MULTIHELD", "MULTIEXCEPT", "MULTIINSIDE", "CREATURE", "SPECIAL", "NUMBER",
};

constexpr const char* elementary_token_names[10] = {
    "noun", "held", "multi", "multiheld", "multiexcept", "multiinside", "creature", "special", "number", "topic",
};

uint32_t unpack_routine(uint32_t packed)
{
    return packed * version_params.packed_scale + story_header.routines_offset * version_params.length_scale;
}

// The packed form of a routine address, as grammar version 2 routine tokens hold it.
uint32_t pack_routine(uint32_t address)
{
    return (address - story_header.routines_offset * version_params.length_scale) / version_params.packed_scale;
}

void print_attribute_token(uint32_t attribute, uint32_t attribute_names)
{
    print_formatted("ATTRIBUTE(");
    if (!print_attribute_name(attribute_names, attribute))
        print_formatted("%u", attribute);
    print_formatted(")");
}

void print_gv1_token(uint32_t token, uint32_t attribute_names)
{
    if (token <= 8)
        print_formatted("%s", gv1_token_names[token]);
    else if (token >= 16 && token <= 47)
        print_formatted("NOUN [parse %u]", token - 16);
    else if (token >= 48 && token <= 79)
        print_formatted("TEXT [parse %u]", token - 48);
    else if (token >= 80 && token <= 111)
        print_formatted("SCOPE [parse %u]", token - 80);
    else if (token >= 128 && token <= 175)
        print_attribute_token(token - 128, attribute_names);
    else
        print_formatted("UNKNOWN");
}

void print_gv2_token(uint32_t type, uint32_t data, uint32_t attribute_names)
{
    switch (type & 0x0F) {
    case 1:
        print_formatted("%s", data <= 9 ? elementary_token_names[data] : "UNKNOWN_ELEMENTARY");
        break;
    case 2: {
        uint32_t word = data;
        decode_zstring(word);
        break;
    }
    case 3: print_formatted("noun = [parse $%04x]", data); break;
    case 4: print_attribute_token(data, attribute_names); break;
    case 5: print_formatted("scope = [parse $%04x]", data); break;
    case 6: print_formatted("[parse $%04x]", data); break;
    default: print_formatted("UNKNOWN"); break;
    }
}

void print_inform_verb(uint32_t verb, ParserType type)
{
    uint32_t word = find_dictionary_word(0, verb, 0x40, type);
    if (word == 0)
        print_formatted("no-verb");
    else
        decode_zstring(word);
}

// Walks the grammar lines of every verb in table order. visit(line, verb_number) returns
// true to stop the walk early.
template <typename Visit>
void for_each_line(uint32_t verb_table_start, uint32_t verb_count, ParserType type, Visit visit)
{
    for (uint32_t i = 0; i < verb_count; ++i) {
        uint32_t address = grammar_block(verb_table_start, i);
        uint32_t lines = fetch_byte(address);
        for (uint32_t line = 0; line < lines; ++line) {
            if (visit(address, 255 - i))
                return;
            address += grammar_line_size(address, type);
        }
    }
}

// Calls visit(type_byte, data_word) for each token of a grammar version 2 line; stops
// early when visit returns true, and says whether it did.
template <typename Visit>
bool for_each_gv2_token(uint32_t line, Visit visit)
{
    uint32_t address = line + 2;
    for (;;) {
        uint8_t type = fetch_byte(address);
        if (type == 15)
            return false;
        uint16_t data = fetch_word(address);
        if (visit(type, data))
            return true;
    }
}

bool names_gv2_routine(uint8_t type, uint16_t data, uint32_t packed)
{
    return (type & 0xC0) == 0x80 && data == packed;
}

// The parsing routines (bit r for routine r) a grammar version 1 (or Inform 5) line uses.
// Reads as many tokens as the line claims parameters; prepositions do not count.
uint32_t gv1_line_routines(uint32_t line)
{
    uint32_t address = line;
    uint32_t remaining = fetch_byte(address);
    uint32_t routines = 0;
    while (remaining > 0) {
        uint8_t token = fetch_byte(address);
        if (token >= 176)
            continue;
        --remaining;
        if (token >= 16 && token <= 111)
            routines |= 1u << ((token - 16u) & 31u);
    }
    return routines;
}

bool gv1_line_uses(uint32_t line, uint32_t routine)
{
    return routine < 32 && (gv1_line_routines(line) & (1u << routine)) != 0;
}

}  // namespace

void print_inform_line(uint32_t line, uint32_t verb, ParserType type, uint32_t, bool byte_preposition_numbers,
                       uint32_t preposition_table_start, uint32_t attribute_names)
{
    print_formatted("\"");
    print_inform_verb(verb, type);
    if (type == ParserType::inform_gv2) {
        uint32_t address = line;
        uint32_t action = fetch_word(address);
        for_each_gv2_token(line, [&](uint8_t token_type, uint16_t data) {
            uint32_t alternatives = (token_type >> 4) & 3;
            if (alternatives == 1 || alternatives == 3)
                print_formatted(" /");
            print_formatted(" ");
            print_gv2_token(token_type, data, attribute_names);
            return false;
        });
        print_formatted("\"");
        if (action & 0x400)
            print_formatted(" REVERSE");
        return;
    }

    uint32_t address = line;
    int parameters = fetch_byte(address);
    // Bytes 1 to 8: the eighth is the action and the ninth the next line's first byte,
    // which a line of many prepositions reaches.
    for (int i = 0; i < 8; ++i) {
        uint8_t token = fetch_byte(address);
        if (token >= 176) {
            print_formatted(" ");
            print_preposition(token, byte_preposition_numbers, preposition_table_start);
            continue;
        }
        if (token == 0 && parameters == 0)
            break;
        print_formatted(" ");
        print_gv1_token(token, attribute_names);
        --parameters;
    }
    print_formatted("\"");
}

void report_routine_lists(const GrammarLayout& layout, uint32_t attribute_names, uint32_t action_names)
{
    bool infocom = layout.parser_type <= ParserType::infocom_v6;
    print_formatted("\n    **** Verb action routines ****\n\n");
    print_formatted("  Action table entries = %u\n\n", layout.action_count);
    print_formatted("action# ");
    if (infocom)
        print_formatted("pre-action-routine ");
    print_formatted("action-routine \"verb...\"\n\n");

    // The lines of every action, gathered in one walk over the verb tables in table order:
    // the same lines, in the same order, as list_lines_for_action finds for each action,
    // without walking the whole grammar once per action.
    struct LineOfVerb {
        uint32_t line;
        uint32_t verb;
        uint32_t objects;
    };
    // A version 6 action count comes from two table addresses; a count far beyond any
    // game's (a malformed story) is listed the slow way, action by action, rather than
    // with an index larger than one allocation of the 16-bit build may be.
    bool indexed = layout.action_count <= 2048;
    std::vector<std::vector<LineOfVerb>> lines_of_action(indexed ? layout.action_count : 0);
    auto note = [&](uint32_t action, LineOfVerb found) {
        if (action < lines_of_action.size())
            lines_of_action[action].push_back(found);
    };
    if (!indexed) {
    } else if (layout.parser_type == ParserType::infocom_v6) {
        for (uint32_t i = 0; i < layout.verb_count; ++i) {
            uint32_t record = layout.verb_table_start + 8 * i;
            uint32_t address = record;
            uint32_t alone = fetch_word(address);
            fetch_word(address);
            uint32_t tables[2];
            tables[0] = fetch_word(address);
            tables[1] = fetch_word(address);
            note(alone, {record, record, 0});
            for (uint32_t objects = 1; objects <= 2; ++objects) {
                uint32_t entry = tables[objects - 1];
                if (entry == 0)
                    continue;
                uint32_t count = fetch_word(entry);
                for (uint32_t e = 0; e < count; ++e, entry += objects == 1 ? 6 : 10) {
                    uint32_t first = entry;
                    note(fetch_word(first), {entry, record, objects});
                }
            }
        }
    } else {
        for_each_line(layout.verb_table_start, layout.verb_count, layout.parser_type,
                      [&](uint32_t line, uint32_t verb) {
                          note(grammar_line_action(line, layout.parser_type), {line, verb, 0});
                          return false;
                      });
    }

    uint32_t actions = layout.action_table_start;
    uint32_t preactions = layout.preaction_table_start;
    for (uint32_t action = 0; action < layout.action_count; ++action) {
        print_formatted("%3u. ", action);
        if (infocom) {
            uint32_t packed = fetch_word(preactions);
            print_formatted("%5lx ", static_cast<unsigned long>(packed == 0 ? 0 : unpack_routine(packed)));
        }
        uint32_t packed = fetch_word(actions);
        print_formatted("%5lx ", static_cast<unsigned long>(packed == 0 ? 0 : unpack_routine(packed)));
        print_formatted(" ");
        set_indent(true);
        if (action_names != 0) {
            print_formatted("<");
            print_action_name(action_names, action);
            print_formatted(">\n");
        }
        if (!indexed) {
            list_lines_for_action(action, layout.verb_table_start, layout.verb_count, layout.parser_type,
                                  layout.byte_preposition_numbers, layout.preposition_table_start, attribute_names);
        } else {
            if (lines_of_action[action].empty())
                print_formatted("\n");
            for (const LineOfVerb& found : lines_of_action[action]) {
                print_grammar_line(found.line, found.verb, layout.parser_type, found.objects,
                                   layout.byte_preposition_numbers, layout.preposition_table_start,
                                   attribute_names);
                print_formatted("\n");
            }
        }
        set_indent(false);
    }

    if (layout.parser_type != ParserType::inform5 && layout.parser_type != ParserType::inform_gv1)
        return;
    print_formatted("\n    **** Parsing routines ****\n\n");
    print_formatted("  Number of parsing routines = %u\n\n", layout.parsing_routine_count);
    print_formatted("parse# parsing-routine \"verb...\"\n\n");
    // As for the actions: the routines of every line found in one walk, unless the grammar
    // (a malformed one) has more lines using routines than such a list should hold.
    struct RoutineLine {
        uint32_t line;
        uint32_t verb;
        uint32_t routines;
    };
    std::vector<RoutineLine> routine_lines;
    bool listed = true;
    for_each_line(layout.verb_table_start, layout.verb_count, layout.parser_type, [&](uint32_t line, uint32_t verb) {
        uint32_t routines = gv1_line_routines(line);
        if (routines != 0)
            routine_lines.push_back({line, verb, routines});
        listed = routine_lines.size() <= 4096;
        return !listed;
    });
    uint32_t routine_table = layout.preaction_table_start;
    for (uint32_t routine = 0; routine < layout.parsing_routine_count; ++routine) {
        print_formatted("%3u. ", routine);
        print_formatted("%5lx ", static_cast<unsigned long>(unpack_routine(fetch_word(routine_table))));
        print_formatted(" ");
        set_indent(true);
        if (!listed) {
            list_lines_for_parsing_routine(routine, layout.verb_table_start, layout.verb_count, layout.parser_type,
                                           layout.byte_preposition_numbers, layout.preposition_table_start,
                                           attribute_names);
        } else {
            bool printed = false;
            for (const RoutineLine& found : routine_lines) {
                if (routine >= 32 || !(found.routines & (1u << routine)))
                    continue;
                print_grammar_line(found.line, found.verb, layout.parser_type, 0, layout.byte_preposition_numbers,
                                   layout.preposition_table_start, attribute_names);
                print_formatted("\n");
                printed = true;
            }
            if (!printed)
                print_formatted("\n");
        }
        set_indent(false);
    }
}

void report_prepositions(bool byte_preposition_numbers, uint32_t preposition_table_start, ParserType type)
{
    uint32_t address = preposition_table_start;
    uint32_t count = fetch_word(address);
    print_formatted("\n    **** Prepositions ****\n\n");
    print_formatted("  Table entries = %u\n\n", count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t word = fetch_word(address);
        uint32_t number = byte_preposition_numbers ? fetch_byte(address) : fetch_word(address);
        print_formatted("%3u. ", number);
        print_dictionary_words(number, word, 8, type);
        print_formatted("\n");
    }
}

void list_lines_for_action(uint32_t action, uint32_t verb_table_start, uint32_t verb_count, ParserType type,
                           bool byte_preposition_numbers, uint32_t preposition_table_start,
                           uint32_t attribute_names)
{
    bool printed = false;
    if (type == ParserType::infocom_v6) {
        for (uint32_t i = 0; i < verb_count; ++i) {
            uint32_t record = verb_table_start + 8 * i;
            uint32_t address = record;
            uint32_t alone = fetch_word(address);
            fetch_word(address);
            uint32_t tables[2];
            tables[0] = fetch_word(address);
            tables[1] = fetch_word(address);
            if (alone == action) {
                print_grammar_line(record, record, type, 0, false, 0, 0);
                print_formatted("\n");
                printed = true;
            }
            for (uint32_t objects = 1; objects <= 2; ++objects) {
                uint32_t table = tables[objects - 1];
                if (table == 0)
                    continue;
                uint32_t entry_size = objects == 1 ? 6 : 10;
                uint32_t entry = table;
                uint32_t count = fetch_word(entry);
                for (uint32_t e = 0; e < count; ++e, entry += entry_size) {
                    uint32_t first = entry;
                    if (fetch_word(first) != action)
                        continue;
                    print_grammar_line(entry, record, type, objects, false, 0, 0);
                    print_formatted("\n");
                    printed = true;
                }
            }
        }
    } else {
        for_each_line(verb_table_start, verb_count, type, [&](uint32_t line, uint32_t verb) {
            if (grammar_line_action(line, type) == action) {
                print_grammar_line(line, verb, type, 0, byte_preposition_numbers, preposition_table_start,
                                   attribute_names);
                print_formatted("\n");
                printed = true;
            }
            return false;
        });
    }
    if (!printed)
        print_formatted("\n");
}

void list_lines_for_parsing_routine(uint32_t routine, uint32_t verb_table_start, uint32_t verb_count,
                                    ParserType type, bool byte_preposition_numbers,
                                    uint32_t preposition_table_start, uint32_t attribute_names)
{
    bool printed = false;
    uint32_t packed = type == ParserType::inform_gv2 ? pack_routine(routine) : 0;
    for_each_line(verb_table_start, verb_count, type, [&](uint32_t line, uint32_t verb) {
        bool uses = false;
        if (type == ParserType::inform_gv2)
            uses = for_each_gv2_token(line, [&](uint8_t token_type, uint16_t data) {
                return names_gv2_routine(token_type, data, packed);
            });
        else if (type == ParserType::inform5 || type == ParserType::inform_gv1)
            uses = gv1_line_uses(line, routine);
        if (uses) {
            print_grammar_line(line, verb, type, 0, byte_preposition_numbers, preposition_table_start,
                               attribute_names);
            print_formatted("\n");
            printed = true;
        }
        return false;
    });
    if (!printed)
        print_formatted("\n");
}

bool uses_parsing_routine(uint32_t routine_address, uint32_t verb_table_start, uint32_t verb_count)
{
    uint32_t packed = pack_routine(routine_address);
    bool found = false;
    for_each_line(verb_table_start, verb_count, ParserType::inform_gv2, [&](uint32_t line, uint32_t) {
        found = for_each_gv2_token(line, [&](uint8_t token_type, uint16_t data) {
            return names_gv2_routine(token_type, data, packed);
        });
        return found;
    });
    return found;
}
