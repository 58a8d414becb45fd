#include "action_notes.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

#include "disassembly_state.h"
#include "grammar_lines.h"
#include "grammar_report.h"
#include "output_formatter.h"
#include "print_format.h"
#include "story_file.h"

namespace {

GrammarLayout grammar{};

// The routine tables: the actions', Infocom's pre-actions' and the parsing routines of
// Inform 5 and grammar version 1.
enum class RoutineTable : uint32_t { action, preaction, parsing_routine };

struct RoutineEntry {
    uint32_t header;
    RoutineTable table;
    uint32_t index;
};

// The entries of every routine table, by routine header, then table and index, read the
// first time a routine is listed, so that each routine's notes are found by one binary
// search instead of a scan of every table for every routine.
struct RoutineIndex {
    bool built = false;
    std::vector<RoutineEntry> entries;
};

RoutineIndex routine_index;

// The grammar lines of every action, and for grammar version 2 the lines that name each
// parsing routine, gathered in one walk over the grammar in table order, so that each
// routine's note is a binary search rather than a walk of the whole grammar. A walk that
// would read past the end of the story, or a grammar of more lines (or a line of more
// tokens) than any game has, leaves the notes to the walks per routine, which report a
// bad read where it happens: the walk here only reads what can be read.
struct ActionLine {
    uint32_t action;
    uint32_t line;
    uint32_t verb;
    uint32_t objects;  // Infocom's version 6 entries: 1 or 2 objects; 0 otherwise
};

// A grammar version 2 line with a routine token naming the routine (packed, as the
// token holds it).
struct RoutineLine {
    uint32_t packed;
    uint32_t line;
    uint32_t verb;
};

struct GrammarIndex {
    bool built = false;
    bool usable = false;
    std::vector<ActionLine> action_lines;    // by action, table order within an action
    // The lines of action a are action_lines[line_starts[a]] up to line_starts[a + 1].
    std::vector<uint32_t> line_starts;
    std::vector<RoutineLine> routine_lines;  // by routine, table order within a routine
};

GrammarIndex grammar_index;

constexpr size_t most_indexed_lines = 16384;
constexpr uint32_t most_line_tokens = 64;

// A note's heading, and its lines indented under it; the note before it ends first.
void open_note(const char* heading, bool& opened)
{
    if (opened) {
        set_indent(false);
    }
    emit<"%s">(heading);
    emit<"        ">();
    set_indent(true);
    opened = true;
}

bool readable(uint32_t address, uint32_t bytes)
{
    return uint64_t{address} + bytes <= story.story_size;
}

bool room_for_line()
{
    return grammar_index.action_lines.size() < most_indexed_lines;
}

// Infocom's version 6 grammar: a record of four words per verb (the action of the verb
// alone, then the tables of one-object and two-object entries, each a count and entries
// that start with their action).
bool gather_v6_lines()
{
    const GrammarLayout& g = grammar;
    for (uint32_t i = 0; i < g.verb_count; ++i) {
        const uint32_t record = g.verb_table_start + 8 * i;
        if (!readable(record, 8) || !room_for_line()) {
            return false;
        }
        uint32_t address = record;
        const uint32_t alone = fetch_word(address);
        fetch_word(address);
        uint32_t tables[2];
        tables[0] = fetch_word(address);
        tables[1] = fetch_word(address);
        grammar_index.action_lines.push_back({alone, record, record, 0});
        for (uint32_t objects = 1; objects <= 2; ++objects) {
            const uint32_t table = tables[objects - 1];
            if (table == 0) {
                continue;
            }
            if (!readable(table, 2)) {
                return false;
            }
            const uint32_t entry_size = objects == 1 ? 6 : 10;
            uint32_t entry = table;
            const uint32_t count = fetch_word(entry);
            for (uint32_t e = 0; e < count; ++e, entry += entry_size) {
                if (!readable(entry, 2) || !room_for_line()) {
                    return false;
                }
                uint32_t first = entry;
                grammar_index.action_lines.push_back({fetch_word(first), entry, record, objects});
            }
        }
    }
    return true;
}

// A grammar version 2 line: the action word, then tokens of a type byte and a data word
// up to the end byte 15. Returns the line's size, 0 when the line cannot be read whole.
uint32_t gather_gv2_line(uint32_t line, uint32_t verb)
{
    if (!readable(line, 2)) {
        return 0;
    }
    const size_t first_routine = grammar_index.routine_lines.size();
    uint32_t address = line + 2;
    for (uint32_t tokens = 0;; ++tokens) {
        if (!readable(address, 1) || tokens == most_line_tokens) {
            return 0;
        }
        uint32_t at = address;
        const uint8_t type = fetch_byte(at);
        if (type == 15) {
            return address + 1 - line;
        }
        if (!readable(address, 3)) {
            return 0;
        }
        const uint16_t data = fetch_word(at);
        // Each line once for a routine, however many of its tokens name it.
        const bool named_before =
            std::any_of(grammar_index.routine_lines.begin() + static_cast<std::ptrdiff_t>(first_routine),
                        grammar_index.routine_lines.end(), [&](const RoutineLine& r) { return r.packed == data; });
        if ((type & 0xC0) == 0x80 && !named_before) {
            grammar_index.routine_lines.push_back({data, line, verb});
        }
        address += 3;
    }
}

// The verb-table layouts: a word per verb giving its block, a count of lines and the lines.
bool gather_verb_table_lines()
{
    const GrammarLayout& g = grammar;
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
            if (!room_for_line()) {
                return false;
            }
            uint32_t size = 0;
            if (g.parser_type == ParserType::inform_gv2) {
                size = gather_gv2_line(address, 255 - i);
                if (size == 0) {
                    return false;
                }
            } else {
                // Every read of a line of these layouts lies in its first eight bytes.
                if (!readable(address, 8)) {
                    return false;
                }
                size = grammar_line_size(address, g.parser_type);
            }
            grammar_index.action_lines.push_back({grammar_line_action(address, g.parser_type), address, 255 - i, 0});
            address += size;
        }
    }
    return true;
}

// The lines in table order, placed by action: each action's lines start after the lines
// of every lower action, and keep their table order. Only the actions of the action table
// are listed, so a line of any other is left out (Infocom's version 6 grammar gives the
// action 65535 to a verb that does nothing alone).
void place_lines_by_action()
{
    std::vector<ActionLine>& lines = grammar_index.action_lines;
    uint32_t actions = 0;
    for (const ActionLine& line : lines) {
        if (line.action < grammar.action_count) {
            actions = std::max(actions, line.action + 1);
        }
    }
    std::vector<uint32_t>& starts = grammar_index.line_starts;
    starts.assign(actions + 1, 0);
    for (const ActionLine& line : lines) {
        if (line.action < actions) {
            ++starts[line.action + 1];
        }
    }
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    std::vector<ActionLine> placed(starts.back());
    for (const ActionLine& line : lines) {
        if (line.action < actions) {
            placed[next[line.action]++] = line;
        }
    }
    lines = std::move(placed);
}

void build_grammar_index()
{
    grammar_index.built = true;
    grammar_index.usable =
        grammar.parser_type == ParserType::infocom_v6 ? gather_v6_lines() : gather_verb_table_lines();
    if (!grammar_index.usable) {
        grammar_index = GrammarIndex{true, false, {}, {}, {}};
        return;
    }
    place_lines_by_action();
    std::stable_sort(grammar_index.routine_lines.begin(), grammar_index.routine_lines.end(),
                     [](const RoutineLine& a, const RoutineLine& b) { return a.packed < b.packed; });
}

void print_indexed_line(uint32_t line, uint32_t verb, uint32_t objects)
{
    const GrammarLayout& g = grammar;
    print_grammar_line(g, line, verb, objects, inform_tables.attribute_names_start);
    emit<"\n">();
}

// The lines of one action, as list_lines_for_action prints them.
void list_action_lines(uint32_t action)
{
    const GrammarLayout& g = grammar;
    if (!grammar_index.usable) {
        list_lines_for_action(g, action, inform_tables.attribute_names_start);
        return;
    }
    const std::vector<uint32_t>& starts = grammar_index.line_starts;
    if (action + 1 >= starts.size() || starts[action] == starts[action + 1]) {
        emit<"\n">();
        return;
    }
    for (uint32_t i = starts[action]; i < starts[action + 1]; ++i) {
        const ActionLine& entry = grammar_index.action_lines[i];
        print_indexed_line(entry.line, entry.verb, entry.objects);
    }
}

// Grammar version 2: the note of the lines whose routine tokens name the routine, as
// uses_parsing_routine and list_lines_for_parsing_routine make it.
void note_gv2_parsing_routine(uint32_t header, bool& opened)
{
    const GrammarLayout& g = grammar;
    if (!grammar_index.usable) {
        if (uses_parsing_routine(g, header)) {
            open_note("    Parsing routine for:\n", opened);
            list_lines_for_parsing_routine(g, header, inform_tables.attribute_names_start);
        }
        return;
    }
    const uint32_t packed = pack_routine(header);
    const auto& lines = grammar_index.routine_lines;
    auto entry = std::lower_bound(lines.begin(), lines.end(), packed,
                                  [](const RoutineLine& line, uint32_t wanted) { return line.packed < wanted; });
    if (entry == lines.end() || entry->packed != packed) {
        return;
    }
    open_note("    Parsing routine for:\n", opened);
    for (; entry != lines.end() && entry->packed == packed; ++entry) {
        print_indexed_line(entry->line, entry->verb, 0);
    }
}

void read_routine_table(uint32_t table, uint32_t count, RoutineTable kind)
{
    std::vector<RoutineEntry>& entries = routine_index.entries;
    // A damaged grammar can claim billions of entries; the table holds no more words than
    // the story has, and reading on past its end fails.
    entries.reserve(entries.size() + std::min<uint32_t>(count, story.story_size / 2));
    uint32_t address = table;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t word = fetch_word(address);
        entries.push_back({word * version_params.packed_scale + story_header.routines_offset * version_params.length_scale,
                           kind, i});
    }
}

void build_routine_index()
{
    routine_index.built = true;
    const auto type = grammar.parser_type;
    read_routine_table(grammar.action_table_start, grammar.action_count, RoutineTable::action);
    if (type == ParserType::infocom_fixed || type == ParserType::infocom_variable ||
        type == ParserType::infocom_v6) {
        read_routine_table(grammar.preaction_table_start, grammar.action_count, RoutineTable::preaction);
    } else if (type == ParserType::inform5 || type == ParserType::inform_gv1) {
        read_routine_table(grammar.preaction_table_start, grammar.parsing_routine_count,
                           RoutineTable::parsing_routine);
    }
    std::sort(routine_index.entries.begin(), routine_index.entries.end(),
              [](const RoutineEntry& a, const RoutineEntry& b) {
                  return std::tie(a.header, a.table, a.index) < std::tie(b.header, b.table, b.index);
              });
}

}  // namespace

void set_action_grammar(const GrammarLayout& layout)
{
    grammar = layout;
    routine_index = RoutineIndex{};
    grammar_index = GrammarIndex{};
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
    if (!grammar_index.built) {
        build_grammar_index();
    }
    static constexpr const char* headings[] = {
        "    Action routine for:\n",
        "    Pre-action routine for:\n",
        "    Parsing routine for:\n",
    };
    const GrammarLayout& g = grammar;
    const std::vector<RoutineEntry>& entries = routine_index.entries;
    const auto first = std::lower_bound(entries.begin(), entries.end(), header,
                                        [](const RoutineEntry& entry, uint32_t wanted) { return entry.header < wanted; });
    bool opened = false;
    for (auto entry = first; entry != entries.end() && entry->header == header; ++entry) {
        if (entry == first || entry[-1].table != entry->table) {
            open_note(headings[static_cast<uint32_t>(entry->table)], opened);
        }
        if (entry->table == RoutineTable::parsing_routine) {
            list_lines_for_parsing_routine(g, entry->index, inform_tables.attribute_names_start);
        } else {
            list_action_lines(entry->index);
        }
    }
    if (g.parser_type == ParserType::inform_gv2) {
        note_gv2_parsing_routine(header, opened);
    }
    if (opened) {
        set_indent(false);
    }
}
