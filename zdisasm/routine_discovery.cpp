#include "routine_discovery.h"

#include <algorithm>

#include "action_notes.h"
#include "disassembly_state.h"
#include "fatal.h"
#include "instruction_listing.h"
#include "print_format.h"
#include "output_formatter.h"
#include "story_file.h"

std::vector<uint32_t> orphan_table;

namespace {

// The orphan table sorted, for the output pass's look-ups.
std::vector<uint32_t> sorted_orphans;

bool possible_header(uint32_t address)
{
    uint32_t at = address;
    return fetch_byte(at) <= 15;
}

bool is_orphan(uint32_t address)
{
    return std::binary_search(sorted_orphans.begin(), sorted_orphans.end(), address);
}

bool has_data_stretch()
{
    return code_scan.data_start != 0 && code_scan.data_end > code_scan.data_start;
}

StepResult visit_body_in_analysis()
{
    const bool kept_has_routine = code_scan.has_current_routine;
    const uint32_t kept_routine = code_scan.current_routine;
    const uint32_t kept_body_start = code_scan.body_start;
    const uint32_t kept_locals = code_scan.locals_count;
    const uint32_t body_address = code_scan.pc;
    // Nothing can start at or past the end of the story; the walk simply stops there.
    if (body_address >= story.story_size) {
        return StepResult::body_failed;
    }

    code_scan.pc = align_to_routine(code_scan.pc);
    if (code_scan.pc < story.story_size) {
        const uint8_t locals = fetch_byte(code_scan.pc);
        if (locals <= 15) {
            if (listing_options.labels) {
                note_routine(code_scan.pc - 1);
            }
            code_scan.locals_count = locals;
            if (story_header.version <= 4) {
                code_scan.pc += 2 * locals;
            }
            code_scan.body_start = code_scan.pc;
            if (walk_instructions() == StepResult::body_complete) {
                return StepResult::body_complete;
            }
            code_scan.has_current_routine = kept_has_routine;
            code_scan.current_routine = kept_routine;
            code_scan.body_start = kept_body_start;
            code_scan.locals_count = kept_locals;
        }
    }

    // Code right where the body before it ended, without a header: it carries on with
    // that routine's locals and labels.
    code_scan.pc = body_address;
    if (walk_instructions() == StepResult::body_complete) {
        orphan_table.push_back(body_address);
        if (orphan_table.size() >= orphan_limit) {
            fatal("\nFatal: too many orphan code fragments\n");
        }
        return StepResult::body_complete;
    }
    code_scan.pc = body_address;
    return StepResult::body_failed;
}

// The header line goes into the line sink, whose formats are read when the program is
// compiled.
void print_routine_header(uint32_t header, uint32_t locals)
{
    const char* prefix = header == code_scan.main_start ? "\nMain r" : "\nR";
    if (listing_options.labels) {
        const int32_t number = routine_number_at(header, true);
        emit<"%soutine %c%04d">(prefix, listing_options.syntax->routine_letter, number);
    } else {
        emit<"%soutine %lx">(prefix, static_cast<unsigned long>(header));
    }
    print_routine_name(header);
    emit<", %d local">(static_cast<int>(locals));
    if (locals != 1) {
        emit<"s">();
    }
}

// With a debug file that knows the routine: its locals' names in order, in parentheses
// after the header (after the initial values in versions 1 to 4). A local the file does
// not name is spelt as in the listing.
void print_local_names(uint32_t locals)
{
    if (code_scan.debug_routine == nullptr || locals == 0) {
        return;
    }
    emit<" (">();
    for (uint32_t i = 1; i <= locals; ++i) {
        if (i > 1) {
            emit<", ">();
        }
        print_variable_name(i);
    }
    emit<")">();
}

StepResult visit_body_in_output()
{
    if (has_data_stretch() && code_scan.pc == code_scan.data_start) {
        if (listing_options.hex_dump) {
            print_data_area(code_scan.data_start, code_scan.data_end - 1);
        }
        code_scan.pc = code_scan.data_end;
        // A stretch closed at the end of the walk has no code after it.
        if (code_scan.pc > code_scan.high) {
            return StepResult::body_complete;
        }
    }

    if (is_orphan(code_scan.pc)) {
        emit<"\norphan code fragment:\n\n">();
        return list_instructions();
    }

    code_scan.pc = align_to_routine(code_scan.pc);
    const uint32_t header = code_scan.pc;
    code_scan.body_start = header;
    const uint8_t locals = fetch_byte(code_scan.pc);
    code_scan.locals_count = locals;
    code_scan.debug_routine = debug_routine_at(header);
    print_routine_header(header, locals);
    if (story_header.version <= 4) {
        emit<" (">();
        set_indent(true);
        for (uint32_t i = 0; i < locals; ++i) {
            if (i > 0) {
                emit<", ">();
            }
            emit<"%04x">(static_cast<unsigned>(fetch_word(code_scan.pc)));
        }
        set_indent(false);
        emit<")">();
    }
    print_local_names(locals);
    emit<"\n">();
    print_action_notes(header);
    emit<"\n">();
    return list_instructions();
}

// Three routines in a row, none of them an orphan fragment.
bool try_three_routines(uint32_t from)
{
    code_scan.pc = from;
    for (int i = 0; i < 3; ++i) {
        orphan_table.clear();
        code_scan.pc = align_to_routine(code_scan.pc);
        if (visit_body() != StepResult::body_complete || !orphan_table.empty()) {
            return false;
        }
    }
    return true;
}

void search_for_start_of_code()
{
    const uint32_t packed_scale = version_params.packed_scale;
    const uint32_t main_start = code_scan.main_start;
    code_scan.pc = align_to_routine(code_scan.pc);
    uint32_t candidate = code_scan.pc;
    bool found = false;
    while (candidate < main_start && !found) {
        // Past main_start nothing is taken anyway.
        while (candidate < main_start && candidate < story.story_size && !possible_header(candidate)) {
            candidate = align_to_routine(candidate + 1);
        }
        if (candidate >= main_start || candidate >= story.story_size) {
            break;
        }
        if (try_three_routines(candidate)) {
            found = true;
            code_scan.pc = candidate;
        } else {
            candidate += packed_scale;
        }
    }
    if (found && story_header.version <= 4) {
        // In versions 1 to 4 a header is followed by the locals' initial values, so what
        // decoded may start inside them: the highest candidate from the end of the values
        // down to the header that still starts three routines is taken.
        const uint32_t base = code_scan.pc;
        uint32_t locals_byte_at = base;
        const int64_t first = int64_t{base} + 2 * fetch_byte(locals_byte_at);
        uint32_t tried = base;
        found = false;
        for (int64_t next = first; next >= int64_t{base}; next -= packed_scale) {
            tried = static_cast<uint32_t>(next);
            if (try_three_routines(tried)) {
                found = true;
                break;
            }
        }
        code_scan.pc = tried;
    }
    if (!found || code_scan.pc > main_start) {
        code_scan.pc = main_start;
    }
}

// One sweep over the code region from low; returns whether it widened the extent.
// settled says whether another sweep would only repeat this one: every body decoded and
// low stayed where it was. Then the next sweep starts from the same place with the same
// low, so it meets the same bodies with the same results (high only says how far a sweep
// goes, and this sweep already went as far as the high it found).
bool sweep_code_region(bool& settled)
{
    const uint32_t packed_scale = version_params.packed_scale;
    const uint32_t main_start = code_scan.main_start;
    if (listing_options.labels) {
        discard_routines();
    }
    const uint32_t sweep_low = code_scan.low;
    const uint32_t sweep_high = code_scan.high;
    uint32_t kept_low = code_scan.low;
    uint32_t kept_high = code_scan.high;
    bool in_data = false;
    bool any_failure = false;
    orphan_table.clear();
    code_scan.pc = code_scan.low;
    uint32_t next = code_scan.low;

    while ((code_scan.pc <= kept_high || code_scan.pc <= main_start) && code_scan.pc < story.story_size) {
        if (has_data_stretch() && code_scan.pc == code_scan.data_start) {
            code_scan.pc = code_scan.data_end;
            next = code_scan.data_end;
        }
        const uint32_t body_address = code_scan.pc;
        if (visit_body() == StepResult::body_complete) {
            if (next < main_start && code_scan.pc > main_start) {
                // A body that began below the main routine ran over its header.
                code_scan.pc = main_start;
                next = main_start;
                code_scan.low = kept_low;
                code_scan.high = kept_high;
                continue;
            }
            if (code_scan.data_start != 0 && code_scan.data_end == 0) {
                code_scan.data_end = next;
            }
            next = align_to_routine(code_scan.pc);
            if (!in_data) {
                kept_low = code_scan.low;
                kept_high = code_scan.high;
            }
        } else {
            // The stretch starts at the lowest failure, so that it always runs forward
            // from every failure it covers.
            if (code_scan.data_start == 0 || body_address < code_scan.data_start) {
                code_scan.data_start = body_address;
            }
            in_data = true;
            any_failure = true;
            code_scan.data_end = 0;
            orphan_table.clear();
            next = align_to_routine(next);
            do {
                next += packed_scale;
            } while (next < story.story_size && !possible_header(next));
            code_scan.pc = next;
        }
    }
    // A walk that ended inside data closes the stretch where it stopped.
    if (code_scan.data_start != 0 && code_scan.data_end == 0) {
        code_scan.data_end = std::max(code_scan.pc, code_scan.data_start + 1);
    }
    code_scan.low = kept_low;
    code_scan.high = kept_high;
    settled = !any_failure && kept_low == sweep_low;
    return kept_low < sweep_low || kept_high > sweep_high;
}

// The sweeps over the code from low, then the search for routines after the last one.
void sweep_and_search()
{
    bool settled = false;
    while (sweep_code_region(settled) && !settled) {
    }

    // Routines after the last one any call named.
    uint32_t search_start = code_scan.pc;
    while (visit_body() == StepResult::body_complete) {
        code_scan.high = search_start;
        search_start = code_scan.pc;
    }
}

// The routines of a debug file are starting points: when some lie outside what the
// analysis covered (a routine no call names and none before it reaches), the extent
// grows to take them in, and the analysis runs again. Returns whether it grew.
bool include_debug_routines()
{
    if (debug_file.routines.empty()) {
        return false;
    }
    const uint32_t first = debug_code_address(debug_file.routines.front().address);
    const uint32_t last = debug_code_address(debug_file.routines.back().address);
    bool grown = false;
    if (first >= code_scan.code_region_start && first < code_scan.low) {
        code_scan.low = first;
        grown = true;
    }
    if (last >= code_scan.pc && last > code_scan.high) {
        code_scan.high = last;
        grown = true;
    }
    return grown;
}

}  // namespace

StepResult list_instructions()
{
    code_scan.high_water = code_scan.pc;
    DecodedInstruction instruction;
    StorySpan span;
    for (;;) {
        print_line_prefix(code_scan.pc);
        const StepResult result = decode_instruction(instruction, span);
        if (result == StepResult::body_failed) {
            return result;
        }
        print_instruction(instruction);
        raise_high_water(code_scan.pc);
        if (result == StepResult::body_complete) {
            return result;
        }
    }
}

void clear_discovery_state()
{
    orphan_table.clear();
    sorted_orphans.clear();
}

uint32_t align_to_routine(uint32_t address)
{
    const uint32_t scale = version_params.packed_scale;
    const uint32_t remainder = address % scale;
    return remainder == 0 ? address : address + (scale - remainder);
}

StepResult visit_body()
{
    return code_scan.in_analysis ? visit_body_in_analysis() : visit_body_in_output();
}

void run_analysis_pass()
{
    make_room_for_routines(story.story_size);
    if (code_scan.pc < code_scan.main_start) {
        search_for_start_of_code();
    }
    code_scan.low = code_scan.pc;
    code_scan.high = code_scan.pc;
    code_scan.data_start = 0;
    code_scan.data_end = 0;
    sweep_and_search();
    if (include_debug_routines()) {
        sweep_and_search();
    }
}

void run_output_pass()
{
    sorted_orphans = orphan_table;
    std::sort(sorted_orphans.begin(), sorted_orphans.end());
    print_area_note("Start of code", code_scan.low);
    emit<"\n">();
    code_scan.pc = code_scan.low;
    while (code_scan.pc <= code_scan.high) {
        visit_body();
    }
    print_area_note("End of code", code_scan.pc);
    emit<"\n">();
}
