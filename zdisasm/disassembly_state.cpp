#include "disassembly_state.h"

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

// The place of the last record whose address is at or below key, in records ascending by
// address; 0 when all of them lie above it, or there are none. The one search of every
// list here. Its questions come in orders a branch predictor cannot learn (whether a line
// has a label, the labels and routines of operands), so each step halves the stretch with
// a conditional move instead of a jump, and for a list of a given length the loop runs
// the same number of times whatever the key.
template <typename Record>
size_t last_at_or_before(const std::vector<Record>& records, uint32_t key)
{
    const Record* base = records.data();
    size_t count = records.size();
    while (count > 1) {
        const size_t half = count / 2;
        base = base[half].address <= key ? base + half : base;
        count -= half;
    }
    return static_cast<size_t>(base - records.data());
}

// Where a record for address goes among records ascending by address, and whether one
// is there already.
struct RecordPlace {
    size_t place;
    bool found;
};

template <typename Record>
RecordPlace place_of(const std::vector<Record>& records, uint32_t address)
{
    if (records.empty()) {
        return {0, false};
    }
    const size_t last = last_at_or_before(records, address);
    const uint32_t at = records[last].address;
    return {last + (at < address ? 1 : 0), at == address};
}

RoutineRecord* find_routine(uint32_t address)
{
    const RecordPlace found = place_of(routine_list, address);
    return found.found ? &routine_list[found.place] : nullptr;
}

// The record of the current routine, looked up once per change of routine: the output
// pass asks for it on every line. Any change to the list (which may move its records)
// drops the remembered one.
//
// The listing asks whether each line has a label in ascending order, so it also keeps
// its place among that routine's labels: the first label at or after the line asked
// last. The next line moves it on by a step or none; a new routine, an address below
// the last line and a label added (which may shift the places) make a search instead.
struct CurrentRecordCache {
    RoutineRecord* record = nullptr;  // nullptr: look it up
    uint32_t address = 0;
    bool line_placed = false;
    uint32_t line = 0;
    size_t line_place = 0;
};

CurrentRecordCache current_cache;

// Room for the labels of most routines, made at a routine's first label.
constexpr size_t first_label_room = 8;

[[gnu::always_inline]] inline RoutineRecord* current_record()
{
    if (!code_scan.has_current_routine) {
        return nullptr;
    }
    if (current_cache.record == nullptr || current_cache.address != code_scan.current_routine) {
        current_cache = {find_routine(code_scan.current_routine), code_scan.current_routine};
    }
    return current_cache.record;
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
    // entries_end is never below first_entry, and equals it when the entries are 0 bytes
    // long: one unsigned comparison holds both ends.
    const uint32_t offset = address - bounds.first_entry;
    if (offset >= bounds.entries_end - bounds.first_entry) {
        return false;
    }
    return offset % bounds.entry_length == 0;
}

void note_routine(uint32_t address)
{
    const RecordPlace found = place_of(routine_list, address);
    if (!found.found) {
        routine_list.insert(routine_list.begin() + static_cast<std::ptrdiff_t>(found.place),
                            RoutineRecord{address, 0, {}});
    }
    current_cache = {&routine_list[found.place], address};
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
    current_cache.line_placed = false;
    // Jumps and branches go forward more often than not: a new label is most often the
    // highest yet.
    if (labels.empty() || labels.back().address < address) {
        labels.push_back(LabelRecord{address, 0});
        return;
    }
    const RecordPlace found = place_of(labels, address);
    if (!found.found) {
        labels.insert(labels.begin() + static_cast<std::ptrdiff_t>(found.place), LabelRecord{address, 0});
    }
}

namespace {

// The label of the current routine at the line at address; nullptr when there is none.
// Out of line, as target_label is, so that label_number_at stays small enough to be
// inlined where the listing asks, each copy for its own value of insist.
[[gnu::noinline]] const LabelRecord* line_label(uint32_t address)
{
    const RoutineRecord* record = current_record();
    if (record == nullptr) {
        return nullptr;
    }
    const auto& labels = record->labels;
    CurrentRecordCache& cache = current_cache;
    size_t place = cache.line_place;
    if (!cache.line_placed || address < cache.line) {
        place = place_of(labels, address).place;
    }
    // Whether the next line is past the label of the one before it follows no pattern a
    // branch predictor can learn: that first step is taken without a jump. A second is rare.
    if (place < labels.size()) {
        place += labels[place].address < address ? 1 : 0;
    }
    while (place < labels.size() && labels[place].address < address) {
        ++place;
    }
    cache.line_placed = true;
    cache.line = address;
    cache.line_place = place;
    return place < labels.size() && labels[place].address == address ? &labels[place] : nullptr;
}

// The label of the current routine at address, an operand's or a branch's; nullptr when
// there is none. It is most often the first label after its line: that one is tried
// before a search.
[[gnu::noinline]] const LabelRecord* target_label(uint32_t address)
{
    const RoutineRecord* record = current_record();
    if (record == nullptr || record->labels.empty()) {
        return nullptr;
    }
    const auto& labels = record->labels;
    size_t place = current_cache.line_placed ? current_cache.line_place : labels.size();
    if (place < labels.size()) {
        place += labels[place].address < address ? 1 : 0;
    }
    if (!(place < labels.size() && labels[place].address == address)) {
        place = last_at_or_before(labels, address);
    }
    return labels[place].address == address ? &labels[place] : nullptr;
}

}  // namespace

int32_t label_number_at(uint32_t address, bool insist)
{
    const LabelRecord* label = insist ? target_label(address) : line_label(address);
    if (insist && label == nullptr) {
        fatal("\nFatal: cannot find label!\n");
    }
    return label != nullptr ? label->number : 0;
}

int32_t routine_number_at(uint32_t address, bool insist)
{
    const RoutineRecord* found = find_routine(address);
    if (found != nullptr) {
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
}

void discard_routines()
{
    current_cache = CurrentRecordCache{};
    routine_list.clear();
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
    const RecordPlace found = place_of(string_list, address);
    return found.found ? string_list[found.place].number : 0;
}
