#include "disassembly_state.h"

#include <algorithm>

#include "fatal.h"
#include "story_file.h"

ListingOptions listing_options;
CodeScan code_scan;
DictionaryBounds dictionary_bounds;
std::vector<RoutineRecord> routine_list;
std::vector<StringRecord> string_list;
uint32_t text_end = 0;
InformNameTables inform_tables{};

namespace {

// The walk of the analysis pass meets routines in ascending order, so inserting at the
// end is the common case; the records are kept sorted for binary search.
std::vector<RoutineRecord>::iterator find_routine(uint32_t address)
{
    return std::lower_bound(routine_list.begin(), routine_list.end(), address,
                            [](const RoutineRecord& record, uint32_t key) { return record.address < key; });
}

// The record of the current routine, looked up once per change of routine: the output
// pass asks for it on every line. Any change to the list drops the remembered index.
struct CurrentRecordCache {
    bool valid = false;
    uint32_t address = 0;
    size_t index = 0;
};

CurrentRecordCache current_cache;

// Where label_number_at found (or would have inserted) its last label.
size_t label_hint = 0;

RoutineRecord* current_record()
{
    if (!code_scan.has_current_routine) {
        return nullptr;
    }
    if (current_cache.valid && current_cache.address == code_scan.current_routine &&
        current_cache.index < routine_list.size() && routine_list[current_cache.index].address == current_cache.address) {
        return &routine_list[current_cache.index];
    }
    auto found = find_routine(code_scan.current_routine);
    if (found == routine_list.end() || found->address != code_scan.current_routine) {
        return nullptr;
    }
    current_cache = {true, code_scan.current_routine, static_cast<size_t>(found - routine_list.begin())};
    return &*found;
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
    auto found = find_routine(address);
    if (found == routine_list.end() || found->address != address) {
        routine_list.insert(found, RoutineRecord{address, 0, {}});
    }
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
    auto found = std::lower_bound(labels.begin(), labels.end(), address,
                                  [](const LabelRecord& label, uint32_t key) { return label.address < key; });
    if (found == labels.end() || found->address != address) {
        labels.insert(found, LabelRecord{address, 0});
    }
}

int32_t label_number_at(uint32_t address, bool insist)
{
    const RoutineRecord* record = current_record();
    if (record != nullptr) {
        const auto& labels = record->labels;
        // The listing asks about each line in ascending order: the place of the last
        // answer usually answers the next question too. It is only a hint, checked
        // against the sorted labels, so a stale one costs a search and nothing else.
        size_t place = label_hint;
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
        if (place < labels.size() && labels[place].address == address) {
            return labels[place].number;
        }
    }
    if (insist) {
        fatal("\nFatal: cannot find label!\n");
    }
    return 0;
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
}

void discard_routines()
{
    label_hint = 0;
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
    auto found = std::lower_bound(string_list.begin(), string_list.end(), address,
                                  [](const StringRecord& record, uint32_t key) { return record.address < key; });
    if (found != string_list.end() && found->address == address) {
        return found->number;
    }
    return 0;
}
