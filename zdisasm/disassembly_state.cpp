#include "disassembly_state.h"

#include <algorithm>

#include "fatal.h"
#include "opcode_table.h"
#include "output_formatter.h"
#include "story_file.h"

ListingOptions listing_options;
CodeScan code_scan;
DictionaryBounds dictionary_bounds;
std::vector<RoutineRecord> routine_list;
std::vector<StringRecord> string_list;
uint32_t text_end = 0;
InformNameTables inform_tables{};

namespace {

// The records are kept sorted by address for binary search.
std::vector<RoutineRecord>::iterator search_routines(uint32_t address)
{
    return std::lower_bound(routine_list.begin(), routine_list.end(), address,
                            [](const RoutineRecord& record, uint32_t key) { return record.address < key; });
}

// Once the list is complete the listing looks up the routine of every call, in no order
// at all: an index by 512-byte stretch of the story (the place of the first routine at or
// after the stretch's start) leaves a few records to step through instead of a search.
// Any change to the list drops it; assign_numbers, which closes the list, builds it.
constexpr uint32_t routine_stretch_bits = 9;
std::vector<uint32_t> routine_stretch_index;

void index_routine_stretches()
{
    routine_stretch_index.clear();
    if (routine_list.empty()) {
        return;
    }
    const uint32_t stretches = (routine_list.back().address >> routine_stretch_bits) + 1;
    routine_stretch_index.reserve(stretches + 1);
    uint32_t place = 0;
    for (uint32_t stretch = 0; stretch <= stretches; ++stretch) {
        while (place < routine_list.size() && (routine_list[place].address >> routine_stretch_bits) < stretch) {
            ++place;
        }
        routine_stretch_index.push_back(place);
    }
}

std::vector<RoutineRecord>::iterator find_routine(uint32_t address)
{
    const uint32_t stretch = address >> routine_stretch_bits;
    if (stretch + 1 >= routine_stretch_index.size()) {
        // Past the last routine, or no index.
        return routine_stretch_index.empty() ? search_routines(address) : routine_list.end();
    }
    size_t place = routine_stretch_index[stretch];
    const size_t end = routine_stretch_index[stretch + 1];
    while (place < end && routine_list[place].address < address) {
        ++place;
    }
    return routine_list.begin() + static_cast<std::ptrdiff_t>(place);
}

// The record of the current routine, looked up once per change of routine: the output
// pass asks for it on every line. Any change to the list (which may move its records)
// drops the remembered one.
struct CurrentRecordCache {
    RoutineRecord* record = nullptr;  // nullptr: look it up
    uint32_t address = 0;
};

CurrentRecordCache current_cache;

// Room for the labels of most routines, made at a routine's first label.
constexpr size_t first_label_room = 8;

// Where label_number_at found (or would have inserted) its last label.
size_t label_hint = 0;

// The listing asks whether each line has a label, in ascending order: the last answer
// holds for every address from just after the label before it (first) up to and
// including the next label (first + span), so most lines take one comparison. Any change
// to the routine list, to the labels or to their numbers drops it.
struct LineLabelAnswer {
    bool valid = false;
    uint32_t routine = 0;  // the current routine it was found for
    uint32_t first = 0;
    uint32_t span = 0;     // last - first
    int32_t number = 0;    // of the label at last; 0 when there is none
    size_t place = 0;      // of that label in the routine's labels
};

LineLabelAnswer line_label_answer;

RoutineRecord* look_up_current_record()
{
    auto found = find_routine(code_scan.current_routine);
    if (found == routine_list.end() || found->address != code_scan.current_routine) {
        return nullptr;
    }
    current_cache = {&*found, code_scan.current_routine};
    return &*found;
}

RoutineRecord* current_record()
{
    if (!code_scan.has_current_routine) {
        return nullptr;
    }
    if (current_cache.record != nullptr && current_cache.address == code_scan.current_routine) {
        return current_cache.record;
    }
    return look_up_current_record();
}

bool in_data_stretch(uint32_t address)
{
    return code_scan.data_start != 0 && address >= code_scan.data_start && address < code_scan.data_end;
}

}  // namespace

void clear_story_state()
{
    code_scan = CodeScan{};
    dictionary_bounds = DictionaryBounds{};
    inform_tables = InformNameTables{};
    discard_routines();
    string_list.clear();
    string_list.shrink_to_fit();
    text_end = story.story_size;
    prepare_opcode_map(story_header.version);
}

void choose_listing_syntax(const ListingSyntax& syntax)
{
    listing_options.syntax = &syntax;
    inform_syntax = syntax.inform_text;
}

void reset_disassembly_state()
{
    listing_options = ListingOptions{};
    clear_story_state();
    text_end = 0;
}

DictionaryBounds measure_dictionary_bounds()
{
    DictionaryBounds bounds;
    const uint32_t dictionary = story_header.dictionary;
    const uint32_t separators = resident_byte(dictionary);
    bounds.first_entry = dictionary + 4 + separators;
    bounds.entry_length = resident_byte(dictionary + 1 + separators);
    bounds.entry_count = resident_word(dictionary + 2 + separators);
    bounds.entries_end = bounds.first_entry + bounds.entry_count * bounds.entry_length;
    return bounds;
}

bool is_word_entry(uint32_t address)
{
    const DictionaryBounds& bounds = dictionary_bounds;
    if (address < bounds.first_entry || address >= bounds.entries_end || bounds.entry_length == 0) {
        return false;
    }
    return (address - bounds.first_entry) % bounds.entry_length == 0;
}

void note_routine(uint32_t address)
{
    // The walk meets routines in ascending order: the new one usually goes at the end.
    auto found = routine_list.empty() || routine_list.back().address < address ? routine_list.end()
                                                                                : find_routine(address);
    if (found == routine_list.end() || found->address != address) {
        routine_stretch_index.clear();
        line_label_answer = LineLabelAnswer{};
        found = routine_list.insert(found, RoutineRecord{address, 0, {}});
    }
    current_cache = {&*found, address};
    code_scan.has_current_routine = true;
    code_scan.current_routine = address;
}

void note_label(uint32_t address)
{
    RoutineRecord* record = current_record();
    if (record == nullptr) {
        return;
    }
    auto& labels = record->labels;
    if (labels.empty()) {
        // Room for them at once spares the reallocations of growing one at a time.
        labels.reserve(first_label_room);
    }
    // Jumps go forward more often than not, so a new label is often the highest yet.
    if (labels.empty() || labels.back().address < address) {
        line_label_answer.valid = false;
        labels.push_back(LabelRecord{address, 0});
        return;
    }
    auto found = std::lower_bound(labels.begin(), labels.end(), address,
                                  [](const LabelRecord& label, uint32_t key) { return label.address < key; });
    if (found->address != address) {
        line_label_answer.valid = false;
        labels.insert(found, LabelRecord{address, 0});
    }
}

namespace {

// The rest of label_number_at, kept out of line so that the common case stays small
// enough to be inlined where the listing asks.
[[gnu::noinline]] int32_t search_label_number(uint32_t address, bool insist)
{
    const RoutineRecord* record = current_record();
    if (record != nullptr) {
        const auto& labels = record->labels;
        // The place of the last answer usually answers the next question too. It is only
        // a hint, checked against the sorted labels, so a stale one costs a search and
        // nothing else.
        size_t place = label_hint;
        // The label of an operand or branch is most often the first one after the line.
        if (insist && place < labels.size() && labels[place].address == address) {
            return labels[place].number;
        }
        if (place < labels.size() && labels[place].address < address) {
            ++place;
        }
        const bool placed = place <= labels.size() && (place == labels.size() || labels[place].address >= address) &&
                            (place == 0 || labels[place - 1].address < address);
        if (!placed) {
            place = static_cast<size_t>(
                std::lower_bound(labels.begin(), labels.end(), address,
                                 [](const LabelRecord& label, uint32_t key) { return label.address < key; }) -
                labels.begin());
        }
        label_hint = place;
        if (!insist) {
            const uint32_t first = place == 0 ? 0 : labels[place - 1].address + 1;
            const uint32_t last = place == labels.size() ? 0xFFFFFFFF : labels[place].address;
            const int32_t number = place == labels.size() ? 0 : labels[place].number;
            line_label_answer = {true, code_scan.current_routine, first, last - first, number, place};
        }
        if (place < labels.size() && labels[place].address == address) {
            return labels[place].number;
        }
    }
    if (insist) {
        fatal("\nFatal: cannot find label!\n");
    }
    return 0;
}

}  // namespace

int32_t label_number_at(uint32_t address, bool insist)
{
    const LineLabelAnswer& line = line_label_answer;
    if (!insist && line.valid && code_scan.has_current_routine && code_scan.current_routine == line.routine &&
        address - line.first <= line.span) {
        // The hint follows: the labels of a line's operands and branch are often the
        // next ones after it.
        label_hint = line.place;
        return address - line.first == line.span ? line.number : 0;
    }
    return search_label_number(address, insist);
}

int32_t routine_number_at(uint32_t address, bool insist)
{
    auto found = find_routine(address);
    if (found != routine_list.end() && found->address == address) {
        if (insist) {
            code_scan.has_current_routine = true;
            code_scan.current_routine = address;
        }
        return found->number;
    }
    if (insist) {
        fatal("\nFatal: cannot find routine!\n");
    }
    return 0;
}

void assign_numbers()
{
    int32_t next_routine = 1;
    for (RoutineRecord& routine : routine_list) {
        if (in_data_stretch(routine.address)) {
            routine.number = 0;
            continue;
        }
        routine.number = next_routine++;
        int32_t next_label = 1;
        for (LabelRecord& label : routine.labels) {
            label.number = next_label++;
        }
    }
    index_routine_stretches();
    line_label_answer = LineLabelAnswer{};
}

void discard_routines()
{
    label_hint = 0;
    line_label_answer = LineLabelAnswer{};
    current_cache = CurrentRecordCache{};
    routine_list.clear();
    routine_stretch_index.clear();
    routine_stretch_index.shrink_to_fit();
    code_scan.has_current_routine = false;
    code_scan.current_routine = 0;
}

void add_string(uint32_t address, int32_t number)
{
    if (!string_list.empty() && string_list.back().address >= address) {
        return;
    }
    string_list.push_back(StringRecord{address, number});
}

int32_t string_number_at(uint32_t address)
{
    if (!(code_scan.high < address && address < text_end)) {
        return 0;
    }
    auto found = std::lower_bound(string_list.begin(), string_list.end(), address,
                                  [](const StringRecord& record, uint32_t key) { return record.address < key; });
    if (found != string_list.end() && found->address == address) {
        return found->number;
    }
    return 0;
}
