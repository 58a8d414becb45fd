#include "disassembly_state.h"

#include <algorithm>
#include <array>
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

// Whether the routines and labels are as assign_numbers left them: then each routine
// record holds the place of its labels, and the numbers of the routines that calls name
// are remembered. Noting a routine or a label, or dropping them, undoes it.
bool numbers_settled = false;

// The labels of a routine, in label_list (empty when it has none).
struct ByRoutine {
    bool operator()(const LabelRecord& label, uint32_t routine) const { return label.routine < routine; }
    bool operator()(uint32_t routine, const LabelRecord& label) const { return routine < label.routine; }
};

std::span<const LabelRecord> labels_of(const RoutineRecord& routine)
{
    if (numbers_settled) {
        const size_t first = routine.first_label;
        const size_t last = &routine == &routine_list.back() ? label_list.size() : (&routine + 1)->first_label;
        return {label_list.data() + first, last - first};
    }
    const auto [first, last] = std::equal_range(label_list.begin(), label_list.end(), routine.address, ByRoutine{});
    return {label_list.data() + (first - label_list.begin()), static_cast<size_t>(last - first)};
}

// The numbers of the routines that calls name, remembered by address in a table of
// slots, each holding the last routine looked up there: a listing names a few hundred
// routines in thousands of calls, and a slot costs one comparison where a search over
// the routines costs a dozen steps, each waiting for the one before. A slot holds
// {not_a_routine, 0} until it is used (no header lies at the last address there is).
constexpr uint32_t not_a_routine = UINT32_MAX;
struct CalledRoutines {
    static constexpr int slot_bits = 10;
    std::array<RoutineRecord, size_t{1} << slot_bits> slots;
};

CalledRoutines called_routines;

void forget_called_routines()
{
    called_routines.slots.fill(RoutineRecord{not_a_routine, 0, 0});
}

RoutineRecord& called_routine_slot(uint32_t address)
{
    // Headers lie 2, 4 or 8 bytes apart: Fibonacci hashing spreads them over every slot.
    const uint32_t slot = (address * 2654435769u) >> (32 - CalledRoutines::slot_bits);
    return called_routines.slots[slot];
}

// The current routine's number and labels, looked up once per change of routine: the
// output pass asks about them on every line. The numbers are asked for once they are
// given, and assign_numbers, like any change to the routines, drops them.
//
// The listing asks whether each line has a label in ascending order, so it also keeps
// a cursor among the routine's labels: next_place is the first label after those of the
// lines asked so far, and no line from low up to next, that label's address, has one.
// Such a line costs one comparison; the line at next moves the cursor past its label,
// and an address below low makes a search.
struct CurrentRoutine {
    bool known = false;
    uint32_t address = 0;
    int32_t number = 0;
    std::span<const LabelRecord> labels;
    uint32_t low = 0;          // 1 past the label before next_place; 0 when there is none
    uint32_t next = 0;         // next_place's address; UINT32_MAX when it is past the last
    size_t next_place = 0;
};

CurrentRoutine current;

// Labels of a routine that lies before others with labels (the routine that an orphan
// fragment carries on, say): taken into label_list when the numbers are given, so that a
// walk through data, which meets such a fragment at every step, never moves the labels
// of all the routines after it.
std::vector<LabelRecord> late_labels;

bool is_current()
{
    return current.known && code_scan.has_current_routine && current.address == code_scan.current_routine;
}

// The routine of the record becomes the current one, with the cursor before its first
// label.
void make_current(const RoutineRecord& record)
{
    current = CurrentRoutine{};
    current.known = true;
    current.address = record.address;
    current.number = record.number;
    current.labels = labels_of(record);
}

// Whether there is a current routine with a record; looks it up when it has changed,
// with the cursor before its first label.
bool find_current()
{
    if (is_current()) {
        return true;
    }
    current = CurrentRoutine{};
    if (!code_scan.has_current_routine) {
        return false;
    }
    const RoutineRecord* record = find_routine(code_scan.current_routine);
    if (record == nullptr) {
        return false;
    }
    make_current(*record);
    return true;
}

// The number of the current routine's label at place.
int32_t label_number(size_t place)
{
    return current.number == 0 ? 0 : static_cast<int32_t>(place) + 1;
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
                            RoutineRecord{address, 0, 0});
        numbers_settled = false;
    }
    current = CurrentRoutine{};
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
        numbers_settled = false;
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
        numbers_settled = false;
    }
}

namespace {

// The number of the current routine's label at the line at address; 0 when there is
// none. Out of line, as target_label_number is, so that label_number_at stays small
// enough to be inlined where the listing asks, each copy for its own value of insist.
[[gnu::noinline]] int32_t line_label_number(uint32_t address)
{
    size_t place = current.next_place;
    if (!is_current() || address < current.low) {
        if (!find_current()) {
            return 0;
        }
        place = place_of(current.labels, address).place;
    }
    const std::span<const LabelRecord> labels = current.labels;
    while (place < labels.size() && labels[place].address < address) {
        ++place;
    }
    int32_t number = 0;
    if (place < labels.size() && labels[place].address == address) {
        number = label_number(place);
        ++place;
    }
    current.next_place = place;
    current.low = place > 0 ? labels[place - 1].address + 1 : 0;
    current.next = place < labels.size() ? labels[place].address : UINT32_MAX;
    return number;
}

// The number of the current routine's label at address, an operand's or a branch's;
// fatal when there is none. It is most often one of the first two labels after its
// line, at the cursor: they are tried before a search.
[[gnu::noinline]] int32_t target_label_number(uint32_t address)
{
    if (find_current()) {
        const std::span<const LabelRecord> labels = current.labels;
        size_t place = current.next_place;
        if (place < labels.size()) {
            place += labels[place].address < address ? 1 : 0;
        }
        if (!(place < labels.size() && labels[place].address == address)) {
            place = last_at_or_before(labels, address);
        }
        if (place < labels.size() && labels[place].address == address) {
            return label_number(place);
        }
    }
    fatal("\nFatal: cannot find label!\n");
}

}  // namespace

int32_t label_number_at(uint32_t address, bool insist)
{
    if (insist) {
        return target_label_number(address);
    }
    // A cursor dropped or not yet placed holds no line, and without a current routine
    // every answer is 0: the cursor is trusted whenever its routine's address is that
    // of code_scan.current_routine.
    if (current.address == code_scan.current_routine && address - current.low < current.next - current.low) {
        return 0;
    }
    return line_label_number(address);
}

int32_t routine_number_at(uint32_t address, bool insist)
{
    if (!insist && numbers_settled) {
        RoutineRecord& slot = called_routine_slot(address);
        if (slot.address != address) {
            const RoutineRecord* found = find_routine(address);
            slot = RoutineRecord{address, found != nullptr ? found->number : 0, 0};
        }
        return slot.number;
    }
    const RoutineRecord* found = find_routine(address);
    if (found != nullptr) {
        if (insist) {
            // The routine whose header is listed: its labels are asked for next.
            code_scan.has_current_routine = true;
            code_scan.current_routine = address;
            make_current(*found);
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
    current = CurrentRoutine{};
    int32_t next_routine = 1;
    size_t label = 0;
    for (RoutineRecord& routine : routine_list) {
        while (label < label_list.size() && label_list[label].routine < routine.address) {
            ++label;
        }
        routine.first_label = static_cast<uint32_t>(label);
        if (in_data_stretch(routine.address)) {
            routine.number = 0;
            continue;
        }
        routine.number = next_routine++;
    }
    forget_called_routines();
    numbers_settled = true;
}

void discard_routines()
{
    numbers_settled = false;
    current = CurrentRoutine{};
    routine_list.clear();
    label_list.clear();
    late_labels.clear();
    code_scan.has_current_routine = false;
    code_scan.current_routine = 0;
}

// Grown by doubling, a list would be made afresh a dozen times on the way and copied, each
// block new memory that costs a page fault a page as it is first written: room for the
// whole of it is made before it is filled, twice what the densest stories measured need
// (a label every 16 bytes of story, a routine every 86, a string every 89). What is never
// written takes no memory.
void make_room_for_routines(uint32_t story_size)
{
    routine_list.reserve(story_size / 43);
    label_list.reserve(story_size / 8);
}

void make_room_for_strings(uint32_t story_size)
{
    string_list.reserve(story_size / 44);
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
