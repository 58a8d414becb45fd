#include "disassembly_state.h"

#include <algorithm>
#include <span>

#include "fatal.h"
#include "opcode_table.h"
#include "output_formatter.h"
#include "story_file.h"

ListingOptions listing_options;
CodeScan code_scan;
DictionaryBounds dictionary_bounds;
std::vector<RoutineRecord> routine_list;
std::vector<LabelRecord> label_list;
std::vector<StringRecord> string_list;
uint32_t text_end = 0;
InformNameTables inform_tables{};

namespace {

// The place of the last record whose address is at or below key, in records ascending by
// address; 0 when all of them lie above it, or there are none. The search by address of
// every list here. Its questions come in orders a branch predictor cannot learn (whether
// a line has a label, the labels and routines of operands), so each step halves the
// stretch with a conditional move instead of a jump, and for a list of a given length
// the loop runs the same number of times whatever the key.
template <typename Records>
size_t last_at_or_before(const Records& records, uint32_t key)
{
    const auto* base = records.data();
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

template <typename Records>
RecordPlace place_of(const Records& records, uint32_t address)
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

// Where the labels of the routine at header address routine lie in label_list (where
// they would go when it has none), and how many there are.
struct LabelRange {
    size_t first = 0;
    size_t count = 0;
};

struct ByRoutine {
    bool operator()(const LabelRecord& label, uint32_t routine) const { return label.routine < routine; }
    bool operator()(uint32_t routine, const LabelRecord& label) const { return routine < label.routine; }
};

LabelRange label_range(uint32_t routine)
{
    const auto [first, last] = std::equal_range(label_list.begin(), label_list.end(), routine, ByRoutine{});
    return {static_cast<size_t>(first - label_list.begin()), static_cast<size_t>(last - first)};
}

// The record of the current routine and the place of its labels, looked up once per
// change of routine: the output pass asks for them on every line. Any change to the
// lists (which may move their records) drops the remembered ones.
//
// The listing asks whether each line has a label in ascending order, so it also keeps
// its place among that routine's labels: the first label at or after the line asked
// last. The next line moves it on by a step or none; a new routine and an address below
// the last line make a search instead.
struct CurrentRecordCache {
    RoutineRecord* record = nullptr;  // nullptr: look it up
    uint32_t address = 0;
    LabelRange labels;
    bool line_placed = false;
    uint32_t line = 0;
    size_t line_place = 0;
};

CurrentRecordCache current_cache;

// Labels of a routine that lies before others with labels (the routine that an orphan
// fragment carries on, say): taken into label_list when the numbers are given, so that a
// walk through data, which meets such a fragment at every step, never moves the labels
// of all the routines after it.
std::vector<LabelRecord> late_labels;

[[gnu::always_inline]] inline RoutineRecord* current_record()
{
    if (!code_scan.has_current_routine) {
        return nullptr;
    }
    if (current_cache.record == nullptr || current_cache.address != code_scan.current_routine) {
        const uint32_t address = code_scan.current_routine;
        current_cache = {find_routine(address), address, label_range(address)};
    }
    return current_cache.record;
}

// The current routine's labels, once current_record has found it.
std::span<const LabelRecord> current_labels()
{
    return {label_list.data() + current_cache.labels.first, current_cache.labels.count};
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
                            RoutineRecord{address, 0});
    }
    current_cache = CurrentRecordCache{};
    code_scan.has_current_routine = true;
    code_scan.current_routine = address;
}

void note_label(uint32_t address)
{
    // The current routine always has a record: note_routine makes one, and
    // routine_number_at makes current only a routine it finds.
    if (!code_scan.has_current_routine) {
        return;
    }
    const LabelRecord label{code_scan.current_routine, address};
    if (!label_list.empty() && label_list.back().routine > label.routine) {
        late_labels.push_back(label);
        return;
    }
    // The walk goes up through the code: the current routine's labels are the last of
    // the list, and jumps and branches go forward more often than not, so that a new
    // label is most often the highest yet, or a few labels below it. Its place is sought
    // from the end, past only labels that the insertion moves anyway.
    size_t place = label_list.size();
    while (place > 0 && label < label_list[place - 1]) {
        --place;
    }
    if (place == 0 || label_list[place - 1] != label) {
        label_list.insert(label_list.begin() + static_cast<std::ptrdiff_t>(place), label);
    }
}

namespace {

// The label of the current routine at the line at address; nullptr when there is none.
// Out of line, as target_label is, so that label_number_at stays small enough to be
// inlined where the listing asks, each copy for its own value of insist.
[[gnu::noinline]] const LabelRecord* line_label(uint32_t address)
{
    if (current_record() == nullptr) {
        return nullptr;
    }
    const std::span<const LabelRecord> labels = current_labels();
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
    if (current_record() == nullptr || current_cache.labels.count == 0) {
        return nullptr;
    }
    const std::span<const LabelRecord> labels = current_labels();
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
    if (label == nullptr || current_cache.record->number == 0) {
        return 0;
    }
    return static_cast<int32_t>(label - current_labels().data()) + 1;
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
    if (!late_labels.empty()) {
        std::sort(late_labels.begin(), late_labels.end());
        const auto middle = label_list.insert(label_list.end(), late_labels.begin(), late_labels.end());
        std::inplace_merge(label_list.begin(), middle, label_list.end());
        label_list.erase(std::unique(label_list.begin(), label_list.end()), label_list.end());
        late_labels.clear();
    }
    current_cache = CurrentRecordCache{};
    int32_t next_routine = 1;
    for (RoutineRecord& routine : routine_list) {
        if (in_data_stretch(routine.address)) {
            routine.number = 0;
            continue;
        }
        routine.number = next_routine++;
    }
}

void discard_routines()
{
    current_cache = CurrentRecordCache{};
    routine_list.clear();
    label_list.clear();
    late_labels.clear();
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
