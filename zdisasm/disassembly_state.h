// The records every part of the disassembler shares: options, the scan state of the
// story being listed, the dictionary bounds, and the lists that give numbers to
// routines, labels and strings.
#pragma once

#include <cstdint>
#include <vector>

#include "debug_file.h"
#include "inform_names.h"
#include "listing_syntax.h"

struct ListingOptions {
    const ListingSyntax* syntax = &plain_listing_syntax;
    bool hex_dump = false;
    bool grammar_notes = true;
    bool labels = true;
    int32_t width = 79;
    bool symbolic = false;
    uint32_t strings_only_start = 0;
};

struct RoutineRecord;

struct CodeScan {
    uint32_t pc = 0;
    bool in_analysis = false;
    uint32_t code_region_start = 0;
    uint32_t main_start = 0;
    uint32_t low = 0;
    uint32_t high = 0;
    uint32_t data_start = 0;  // 0: no data among the code
    uint32_t data_end = 0;    // exclusive
    uint32_t locals_count = 0;
    uint32_t body_start = 0;
    uint32_t high_water = 0;
    // The routine that receives the labels found: its header address, when there is one.
    bool has_current_routine = false;
    uint32_t current_routine = 0;
    // Output pass with a debug file (-k): its record of the routine being listed, for the
    // names of locals and the source lines; an orphan fragment keeps the one before it.
    const DebugRoutine* debug_routine = nullptr;
};

struct DictionaryBounds {
    uint32_t first_entry = 0;
    uint32_t entry_length = 0;
    uint32_t entry_count = 0;
    uint32_t entries_end = 0;
};

struct RoutineRecord {
    uint32_t address;
    int32_t number;
    uint32_t first_label;  // the place in label_list of its first label, given with the numbers
};

// A jump target found in the walk of a routine, which lists it as a label. The labels of
// all routines lie in one list, a routine's together and in order, so that noting one
// costs no memory of its own (those noted for a routine while routines after it have
// labels join the list when the numbers are given). Then a label's number is its place
// among its routine's labels, from 1; 0 in a routine without a number.
struct LabelRecord {
    uint32_t routine;  // the routine's header address
    uint32_t address;
    auto operator<=>(const LabelRecord&) const = default;
};

struct StringRecord {
    uint32_t address;
    int32_t number;
};

extern ListingOptions listing_options;
extern CodeScan code_scan;
extern DictionaryBounds dictionary_bounds;
extern std::vector<RoutineRecord> routine_list;  // ascending by address
extern std::vector<LabelRecord> label_list;      // ascending by routine, then by address
extern std::vector<StringRecord> string_list;    // ascending by address
extern uint32_t text_end;
// The story's own name tables in symbolic mode; all 0 otherwise.
extern InformNameTables inform_tables;

// Empties everything that belongs to one story; text_end becomes story_size, and the
// opcode map is made for the story's version.
void clear_story_state();
// Back to the state at program start, options included.
void reset_disassembly_state();

// From the header's dictionary address of the open story.
DictionaryBounds measure_dictionary_bounds();

bool is_word_entry(uint32_t address);
void note_routine(uint32_t address);
void note_label(uint32_t address);
int32_t label_number_at(uint32_t address, bool insist);
int32_t routine_number_at(uint32_t address, bool insist);
void assign_numbers();
void discard_routines();
// Room for the routines and labels, or the strings, of a story of story_size bytes.
void make_room_for_routines(uint32_t story_size);
void make_room_for_strings(uint32_t story_size);
void add_string(uint32_t address, int32_t number);
int32_t string_number_at(uint32_t address);
