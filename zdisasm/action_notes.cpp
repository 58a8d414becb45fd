#include "action_notes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "disassembly_state.h"
#include "grammar_lines.h"
#include "grammar_report.h"
#include "output_formatter.h"
#include "story_file.h"

namespace {

GrammarLayout grammar{};

// (routine header, table index) pairs in ascending order, read from the routine tables
// the first time a routine is listed, so that each header is found by binary search
// instead of a scan of every table for every routine.
struct RoutineIndex {
    bool built = false;
    std::vector<std::pair<uint32_t, uint32_t>> actions;
    std::vector<std::pair<uint32_t, uint32_t>> preactions;
    std::vector<std::pair<uint32_t, uint32_t>> parsing_routines;
};

RoutineIndex routine_index;

// The grammar lines of every action, gathered in one walk over the verb tables in table
// order, so that each action routine's note does not walk the whole grammar again. Built
// for the verb-table layouts whose lines have a fixed place for the action; a walk that
// would read past the end of the story, or a grammar of more lines than any game has,
// leaves the notes to the walk per action (which reports a bad read where it happens).
struct ActionLine {
    uint32_t action;
    uint32_t line;
    uint32_t verb;
};

struct ActionLineIndex {
    bool built = false;
    bool usable = false;
    std::vector<ActionLine> lines;  // by action, table order within an action
};

ActionLineIndex action_lines;

constexpr size_t most_indexed_lines = 4096;

bool readable(uint32_t address, uint32_t bytes)
{
    return uint64_t{address} + bytes <= story.story_size;
}

bool gather_action_lines()
{
    const GrammarLayout& g = grammar;
    if (g.parser_type == ParserType::infocom_v6 || g.parser_type == ParserType::inform_gv2) {
        return false;
    }
    for (uint32_t i = 0; i < g.verb_count; ++i) {
        if (!readable(g.verb_table_start + 2 * i, 2)) {
            return false;
        }
        uint32_t address = grammar_block(g.verb_table_start, i);
        if (!readable(address, 1)) {
            return false;
        }
        const uint32_t count = fetch_byte(address);
        for (uint32_t line = 0; line < count; ++line) {
            // Every read of a line of these layouts lies in its first eight bytes.
            if (!readable(address, 8) || action_lines.lines.size() == most_indexed_lines) {
                return false;
            }
            action_lines.lines.push_back({grammar_line_action(address, g.parser_type), address, 255 - i});
            address += grammar_line_size(address, g.parser_type);
        }
    }
    std::stable_sort(action_lines.lines.begin(), action_lines.lines.end(),
                     [](const ActionLine& a, const ActionLine& b) { return a.action < b.action; });
    return true;
}

// The lines of one action, as list_lines_for_action prints them.
void list_action_lines(uint32_t action)
{
    const GrammarLayout& g = grammar;
    if (!action_lines.built) {
        action_lines.built = true;
        action_lines.usable = gather_action_lines();
        if (!action_lines.usable) {
            action_lines.lines.clear();
            action_lines.lines.shrink_to_fit();
        }
    }
    if (!action_lines.usable) {
        list_lines_for_action(action, g.verb_table_start, g.verb_count, g.parser_type, g.byte_preposition_numbers,
                              g.preposition_table_start, inform_tables.attribute_names_start);
        return;
    }
    auto first = std::lower_bound(action_lines.lines.begin(), action_lines.lines.end(), action,
                                  [](const ActionLine& entry, uint32_t wanted) { return entry.action < wanted; });
    if (first == action_lines.lines.end() || first->action != action) {
        print_formatted("\n");
        return;
    }
    for (auto entry = first; entry != action_lines.lines.end() && entry->action == action; ++entry) {
        print_grammar_line(entry->line, entry->verb, g.parser_type, 0, g.byte_preposition_numbers,
                           g.preposition_table_start, inform_tables.attribute_names_start);
        print_formatted("\n");
    }
}

std::vector<std::pair<uint32_t, uint32_t>> read_routine_table(uint32_t table, uint32_t count)
{
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    // A damaged grammar can claim billions of entries; the table holds no more words than
    // the story has, and reading on past its end fails.
    entries.reserve(std::min<uint32_t>(count, story.story_size / 2));
    uint32_t address = table;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t word = fetch_word(address);
        entries.emplace_back(word * version_params.packed_scale +
                                 story_header.routines_offset * version_params.length_scale,
                             i);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

void build_routine_index()
{
    routine_index.built = true;
    const auto type = grammar.parser_type;
    routine_index.actions = read_routine_table(grammar.action_table_start, grammar.action_count);
    if (type == ParserType::infocom_fixed || type == ParserType::infocom_variable ||
        type == ParserType::infocom_v6) {
        routine_index.preactions = read_routine_table(grammar.preaction_table_start, grammar.action_count);
    } else if (type == ParserType::inform5 || type == ParserType::inform_gv1) {
        routine_index.parsing_routines =
            read_routine_table(grammar.preaction_table_start, grammar.parsing_routine_count);
    }
}

void open_note(const char* heading)
{
    print_formatted("%s", heading);
    print_formatted("        ");
    set_indent(true);
}

uint32_t attribute_names()
{
    return inform_tables.attribute_names_start;
}

using IndexRange = std::pair<std::vector<std::pair<uint32_t, uint32_t>>::const_iterator,
                             std::vector<std::pair<uint32_t, uint32_t>>::const_iterator>;

// The table indices that name the routine, in ascending order.
IndexRange entries_for(const std::vector<std::pair<uint32_t, uint32_t>>& entries, uint32_t header)
{
    auto first = std::lower_bound(entries.begin(), entries.end(), std::make_pair(header, uint32_t{0}));
    auto last = first;
    while (last != entries.end() && last->first == header) {
        ++last;
    }
    return {first, last};
}

}  // namespace

void set_action_grammar(const GrammarLayout& layout)
{
    grammar = layout;
    routine_index = RoutineIndex{};
    action_lines = ActionLineIndex{};
}

void clear_action_notes()
{
    set_action_grammar(GrammarLayout{});
}

void print_action_notes(uint32_t header)
{
    // Without parse tables the other layout fields mean nothing.
    if (grammar.verb_count == 0) {
        return;
    }
    if (!routine_index.built) {
        build_routine_index();
    }
    const GrammarLayout& g = grammar;
    IndexRange range = entries_for(routine_index.actions, header);
    if (range.first != range.second) {
        open_note("    Action routine for:\n");
        for (auto entry = range.first; entry != range.second; ++entry) {
            list_action_lines(entry->second);
        }
    }
    set_indent(false);
    range = entries_for(routine_index.preactions, header);
    if (range.first != range.second) {
        open_note("    Pre-action routine for:\n");
        for (auto entry = range.first; entry != range.second; ++entry) {
            list_action_lines(entry->second);
        }
    }
    range = entries_for(routine_index.parsing_routines, header);
    if (range.first != range.second) {
        open_note("    Parsing routine for:\n");
        for (auto entry = range.first; entry != range.second; ++entry) {
            list_lines_for_parsing_routine(entry->second, g.verb_table_start, g.verb_count, g.parser_type,
                                           g.byte_preposition_numbers, g.preposition_table_start,
                                           attribute_names());
        }
    }
    if (g.parser_type == ParserType::inform_gv2 && uses_parsing_routine(header, g.verb_table_start, g.verb_count)) {
        open_note("    Parsing routine for:\n");
        list_lines_for_parsing_routine(header, g.verb_table_start, g.verb_count, g.parser_type,
                                       g.byte_preposition_numbers, g.preposition_table_start, attribute_names());
    }
    set_indent(false);
}
