/*
 * Puts Inform grammar lines into words and lists, for each action and each parsing routine, the
 * lines that lead to it. Outside the version 6 layout, lines are reached with GrammarLineWalk, and
 * the tokens of a grammar version 2 line with Gv2TokenWalk. The full lists gather their matches in
 * one pass and print them row by row, falling back to a walk per row when the numbers grow too
 * large. Lines are printed through print_grammar_line, which hands the Inform layouts back to
 * print_inform_line. fetch_byte and fetch_word move the address they are given past what they
 * read, so the order of reads matters.
 */
#include "grammar_lines.h"

#include <vector>

#include "debug_file.h"
#include "grammar_report.h"
#include "inform_names.h"
#include "output_formatter.h"
#include "story_file.h"
#include "text_decoder.h"

namespace {

// Indexed by the token byte itself, so the order is fixed and a token must be checked for 0 to 8
// first.
constexpr const char* gv1_token_names[9] = {
    "NOUN", "HELD", "MULTI", "MULTIHELD", "MULTIEXCEPT", "MULTIINSIDE", "CREATURE", "SPECIAL", "NUMBER",
};

constexpr const char* elementary_token_names[10] = {
    "noun", "held", "multi", "multiheld", "multiexcept", "multiinside", "creature", "special", "number", "topic",
};

// With a packed scale of 4 and a routines offset of 0, 0x1234 becomes 0x48d0. Zero gets no special
// treatment, so a caller for which 0 means no routine must test for it first.
uint32_t unpack_routine(uint32_t packed)
{
    return packed * version_params.packed_scale + story_header.routines_offset * version_params.length_scale;
}

// The packed form of a routine address, as grammar version 2 routine tokens hold it.
uint32_t pack_routine(uint32_t address)
{
    // Undoes unpack_routine, so the offset comes off before the division. Any remainder is
    // dropped: with scale 4 and offset 0, both 0x48d0 and 0x48d1 give 0x1234. The subtraction is
    // unsigned, so the address must not lie below the offset.
    return (address - story_header.routines_offset * version_params.length_scale) / version_params.packed_scale;
}

void print_attribute_token(uint32_t attribute, uint32_t attribute_names)
{
    print_formatted("ATTRIBUTE(");
    // print_attribute_name prints the name itself and returns false when it printed nothing, in
    // which case the number takes its place.
    if (!print_attribute_name(attribute_names, attribute))
        print_formatted("%u", attribute);
    print_formatted(")");
}

// The range a token falls in gives its kind and its distance from the start of the range the
// number: 50 prints TEXT [parse 2], and 130 is attribute 2. Values in the gaps, 9 to 15 and 112 to
// 127, print UNKNOWN.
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

// The low four bits of the type pick the wording; the higher bits are read elsewhere, for
// alternatives and routine tokens. Type 0x83 with data 0x1234 prints noun = [parse $1234], the
// packed value as stored and not an unpacked address.
void print_gv2_token(uint32_t type, uint32_t data, uint32_t attribute_names)
{
    switch (type & 0x0F) {
    case 1:
        print_formatted("%s", data <= 9 ? elementary_token_names[data] : "UNKNOWN_ELEMENTARY");
        break;
    case 2: {
        uint32_t word = data;
        print_grammar_word(word);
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
        print_grammar_word(word);
}

// A walk over the grammar lines of every verb in table order: each next_grammar_line
// moves to the next line (line, and verb, its verb's number) and says whether there is one.
struct GrammarLineWalk {
    uint32_t verb_table_start;
    uint32_t verb_count;
    ParserType type;
    uint32_t next_verb;   // index of the verb whose block comes next
    uint32_t lines_left;  // lines of the current block from the line reached on
    uint32_t line;
    uint32_t verb;
    // Started afresh for each walk and charged with the size of each line the walk reaches.
    GrammarLineBudget budget;
};

// Leaves the walk before the first line: lines_left is 0, so the first next_grammar_line opens
// block 0. Until that call returns true, line and verb hold nothing of use.
GrammarLineWalk start_line_walk(uint32_t verb_table_start, uint32_t verb_count, ParserType type)
{
    return {verb_table_start, verb_count, type, 0, 0, 0, 0, start_line_budget()};
}

// lines_left includes the current line, so the walk steps off that line before it looks for a new
// block. In a block of two lines the first call leaves it at 2, the second at 1, and the third
// takes it to 0 and opens the next block. Once the walk has returned false, further calls do the
// same.
bool next_grammar_line(GrammarLineWalk& walk)
{
    if (walk.lines_left > 0) {
        walk.line += grammar_line_size(walk.line, walk.type);
        --walk.lines_left;
    }
    // A loop and not a single test, because a verb's block may hold no lines and must then be
    // passed over.
    while (walk.lines_left == 0) {
        if (walk.next_verb >= walk.verb_count)
            return false;
        uint32_t address = grammar_block(walk.verb_table_start, walk.next_verb);
        // The fetch moves address past the count byte, on to the block's first line.
        walk.lines_left = fetch_byte(address);
        walk.line = address;
        // Verb numbers fall as the index rises: block 0 is verb 255 and block 3 is verb 252.
        walk.verb = 255 - walk.next_verb++;
    }
    spend_line_bytes(walk.budget, grammar_line_size(walk.line, walk.type));
    return true;
}

// The tokens of a grammar version 2 line, a type byte and a data word each, up to the end
// byte 15: each next_gv2_token reads one and says whether there was one.
struct Gv2TokenWalk {
    uint32_t address;
    uint8_t type;
    uint16_t data;
};

// The line opens with its action word, so the tokens start two bytes in.
Gv2TokenWalk start_gv2_tokens(uint32_t line)
{
    return {line + 2, 0, 0};
}

// The end byte has no data word, so it is tested before the word is read. Callers must stop at the
// first false: the address is then past the end byte, and another call would take the bytes after
// it for a token.
bool next_gv2_token(Gv2TokenWalk& walk)
{
    walk.type = fetch_byte(walk.address);
    if (walk.type == 15)
        return false;
    walk.data = fetch_word(walk.address);
    return true;
}

// A grammar version 2 line names the routine when one of its tokens is a routine token
// (type bits 10 at the top) whose data word is the routine's packed address.
bool gv2_line_names_routine(uint32_t line, uint32_t packed)
{
    for (Gv2TokenWalk token = start_gv2_tokens(line); next_gv2_token(token);) {
        // Types 0x83 and 0x86 both pass the mask, while 0x42 gives 0x40 and fails. The data word
        // has 16 bits, so a packed value above 0xffff matches nothing.
        if ((token.type & 0xC0) == 0x80 && token.data == packed)
            return true;
    }
    return false;
}

// The parsing routines (bit r for routine r) a grammar version 1 (or Inform 5) line uses.
// Reads as many tokens as the line claims parameters; prepositions do not count.
uint32_t gv1_line_routines(uint32_t line)
{
    uint32_t address = line;
    uint32_t remaining = fetch_byte(address);
    uint32_t routines = 0;
    // A line starting 2, 200, 17, 0 yields bit 1: 200 is a preposition and leaves the count at 2,
    // 17 is routine 1, and 0 is a parameter that uses no routine.
    while (remaining > 0) {
        uint8_t token = fetch_byte(address);
        if (token >= 176)
            continue;
        --remaining;
        // The NOUN, TEXT and SCOPE ranges hold 32 tokens each, so the mask folds them onto the
        // same routine numbers: 18, 50 and 82 all set bit 2.
        if (token >= 16 && token <= 111)
            routines |= 1u << ((token - 16u) & 31u);
    }
    return routines;
}

// The range test must come before the shift, since shifting a 32-bit value by 32 or more is
// undefined.
bool gv1_line_uses(uint32_t line, uint32_t routine)
{
    return routine < 32 && (gv1_line_routines(line) & (1u << routine)) != 0;
}

}  // namespace

// A version 2 line is read up to its end byte, an older one by its parameter count and at most
// eight tokens. The unnamed parameter receives the object count from print_grammar_line, which
// Inform lines have no use for.
void print_inform_line(uint32_t line, uint32_t verb, ParserType type, uint32_t, bool byte_preposition_numbers,
                       uint32_t preposition_table_start, uint32_t attribute_names)
{
    print_formatted("\"");
    print_inform_verb(verb, type);
    if (type == ParserType::inform_gv2) {
        uint32_t address = line;
        uint32_t action = fetch_word(address);
        for (Gv2TokenWalk token = start_gv2_tokens(line); next_gv2_token(token);) {
            // Both values tested below have bit 4 of the type set, which puts a slash before the
            // token. A token of type 0x62 followed by one of type 0x52 gets a single slash,
            // between the two.
            uint32_t alternatives = (token.type >> 4) & 3;
            if (alternatives == 1 || alternatives == 3)
                print_formatted(" /");
            print_formatted(" ");
            print_gv2_token(token.type, token.data, attribute_names);
        }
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
        // Zero is both the NOUN token and the filler, and the count tells them apart. With a count
        // of 1 and the bytes 0, 0, the first prints NOUN and brings the count to 0, and the second
        // ends the line.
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
    // Relies on the enum placing the Infocom layouts up to infocom_v6 before the Inform ones; a
    // new layout must keep to that order.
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
        // A verb number, or in the version 6 layout the address of the verb's record, as
        // print_grammar_line expects.
        uint32_t verb;
        uint32_t objects;
    };
    // A version 6 action count comes from two table addresses; a count far beyond any
    // game's (a malformed story) is listed the slow way, action by action, rather than
    // with an index larger than one allocation of the 16-bit build may be.
    bool indexed = layout.action_count <= 2048;
    std::vector<std::vector<LineOfVerb>> lines_of_action(indexed ? layout.action_count : 0);
    auto note = [&](uint32_t action, LineOfVerb found) {
        // An action number beyond the table has no row in the list below, so its line is dropped;
        // this also covers the unindexed case, where the vector is empty.
        if (action < lines_of_action.size())
            lines_of_action[action].push_back(found);
    };
    if (!indexed) {
    } else if (layout.parser_type == ParserType::infocom_v6) {
        for (uint32_t i = 0; i < layout.verb_count; ++i) {
            // A record is four words: the action of the verb used alone, one that is read just to
            // step over it, and the addresses of the one-object and two-object tables, 0 for none.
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
                // Reading the count left entry on the first entry. An entry is an action word and
                // two words per object, hence 2 + 4 = 6 bytes or 2 + 8 = 10.
                for (uint32_t e = 0; e < count; ++e, entry += objects == 1 ? 6 : 10) {
                    // A copy, because the fetch would otherwise move entry and spoil both the
                    // address noted and the step to the next one.
                    uint32_t first = entry;
                    note(fetch_word(first), {entry, record, objects});
                }
            }
        }
    } else {
        GrammarLineWalk walk = start_line_walk(layout.verb_table_start, layout.verb_count, layout.parser_type);
        while (next_grammar_line(walk))
            note(grammar_line_action(walk.line, layout.parser_type), {walk.line, walk.verb, 0});
    }

    uint32_t actions = layout.action_table_start;
    uint32_t preactions = layout.preaction_table_start;
    // The tables are read in step with this loop, so each pass must fetch exactly one word from
    // each table in use, or the later rows show the wrong routines.
    for (uint32_t action = 0; action < layout.action_count; ++action) {
        print_formatted("%3u. ", action);
        if (infocom) {
            // Zero means no routine and is printed as 0; unpacking it would show the routines
            // offset instead.
            uint32_t packed = fetch_word(preactions);
            print_formatted("%5lx ", static_cast<unsigned long>(packed == 0 ? 0 : unpack_routine(packed)));
        }
        uint32_t packed = fetch_word(actions);
        print_formatted("%5lx ", static_cast<unsigned long>(packed == 0 ? 0 : unpack_routine(packed)));
        print_formatted(" ");
        set_indent(true);
        // The debug file may name actions of a story without a table of their names.
        if (action_names != 0 || debug_action_name(action) != nullptr) {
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

    // Routines numbered by their place in a table belong to these two layouts; a version 2 token
    // holds the packed address itself.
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
    GrammarLineWalk walk = start_line_walk(layout.verb_table_start, layout.verb_count, layout.parser_type);
    while (listed && next_grammar_line(walk)) {
        uint32_t routines = gv1_line_routines(walk.line);
        if (routines != 0)
            routine_lines.push_back({walk.line, walk.verb, routines});
        // Tested after the push, so the 4097th entry ends the walk, and the partial list is then
        // passed over in favour of one walk per routine.
        listed = routine_lines.size() <= 4096;
    }
    // In these two layouts the pre-action field holds the start of the parsing routine table.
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
            // Scanning the whole list for each routine keeps table order and lets one line appear
            // under several routines.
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
        // An entry is a dictionary address and then a number of one or two bytes, 3 or 4 bytes in
        // all. A wrong width would put each later entry out of place.
        uint32_t word = fetch_word(address);
        uint32_t number = byte_preposition_numbers ? fetch_byte(address) : fetch_word(address);
        print_formatted("%3u. ", number);
        print_dictionary_words(number, word, 8, type);
        print_formatted("\n");
    }
}

// Takes a walk of its own for one action. The order within a version 6 verb, alone, then one
// object, then two, must match the index in report_routine_lists, which prints from either.
void list_lines_for_action(uint32_t action, uint32_t verb_table_start, uint32_t verb_count, ParserType type,
                           bool byte_preposition_numbers, uint32_t preposition_table_start,
                           uint32_t attribute_names)
{
    bool printed = false;
    if (type == ParserType::infocom_v6) {
        GrammarLineBudget budget = start_line_budget();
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
                    // Charged for each entry looked at, matching or not, so the budget measures
                    // the walk and not the output.
                    spend_line_bytes(budget, entry_size);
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
        GrammarLineWalk walk = start_line_walk(verb_table_start, verb_count, type);
        while (next_grammar_line(walk)) {
            if (grammar_line_action(walk.line, type) == action) {
                print_grammar_line(walk.line, walk.verb, type, 0, byte_preposition_numbers, preposition_table_start,
                                   attribute_names);
                print_formatted("\n");
                printed = true;
            }
        }
    }
    if (!printed)
        print_formatted("\n");
}

void list_lines_for_parsing_routine(uint32_t routine, uint32_t verb_table_start, uint32_t verb_count,
                                    ParserType type, bool byte_preposition_numbers,
                                    uint32_t preposition_table_start, uint32_t attribute_names)
{
    bool printed = false;
    // Packed once here, so that the walk can compare token data directly. In the older Inform
    // layouts routine is already a number, and in the Infocom layouts no line matches.
    uint32_t packed = type == ParserType::inform_gv2 ? pack_routine(routine) : 0;
    GrammarLineWalk walk = start_line_walk(verb_table_start, verb_count, type);
    while (next_grammar_line(walk)) {
        bool uses = false;
        if (type == ParserType::inform_gv2)
            uses = gv2_line_names_routine(walk.line, packed);
        else if (type == ParserType::inform5 || type == ParserType::inform_gv1)
            uses = gv1_line_uses(walk.line, routine);
        if (uses) {
            print_grammar_line(walk.line, walk.verb, type, 0, byte_preposition_numbers, preposition_table_start,
                               attribute_names);
            print_formatted("\n");
            printed = true;
        }
    }
    if (!printed)
        print_formatted("\n");
}

// Reads the table as grammar version 2 whatever the story has, so the caller must know the layout.
// It stops at the first line that names the routine.
bool uses_parsing_routine(uint32_t routine_address, uint32_t verb_table_start, uint32_t verb_count)
{
    uint32_t packed = pack_routine(routine_address);
    GrammarLineWalk walk = start_line_walk(verb_table_start, verb_count, ParserType::inform_gv2);
    while (next_grammar_line(walk)) {
        if (gv2_line_names_routine(walk.line, packed))
            return true;
    }
    return false;
}
