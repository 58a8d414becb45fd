/*
 * Prints the story's data areas in order of their start address, with a nameless line for a hole
 * between neighbours. report_map asks the measuring functions for the bounds of their tables and
 * collects them in an AreaList; add_grammar_areas and add_debug_areas contribute what depends on
 * the parser type and on a loaded debug file. The areas are then copied into one vector, sorted
 * and printed. Bounds are inclusive: area_end is the last byte, so a size is end - base + 1.
 */
#include "story_map.h"

#include <algorithm>
#include <array>
#include <vector>

#include "abbreviations_report.h"
#include "debug_file.h"
#include "dictionary_report.h"
#include "fatal.h"
#include "grammar_layout.h"
#include "inform_names.h"
#include "object_table.h"
#include "output_formatter.h"
#include "story_file.h"

namespace {

// Both names are borrowed pointers. item_name points into the strings of debug_file, which must
// stay unchanged until the map is printed.
struct MapArea {
    uint32_t area_base;
    uint32_t area_end;
    const char* area_name;
    // With a debug file (-k): the routine's or array's name, after area_name.
    const char* item_name = nullptr;
};

// The map's fixed capacity; the areas a story can have come to at most 19.
constexpr std::size_t map_capacity = 20;

struct AreaList {
    // Only the first count slots are in use; the rest must not reach the sorted list, where they
    // would show up as areas at address 0.
    std::array<MapArea, map_capacity> areas{};
    std::size_t count = 0;
    // The routines and arrays a debug file names, as many as it has.
    std::vector<MapArea> named;

    // A full array ends the run with an error instead of being written past, so a new kind of area
    // may need a larger map_capacity.
    void add(uint32_t base, uint32_t end, const char* name)
    {
        if (count == map_capacity)
            fatal("Area space exhausted!\n");
        areas[count++] = {base, end, name};
    }
};

// check_debug_file has put every routine and array inside the story; one of no bytes
// covers nothing and is left out.
void add_debug_areas(AreaList& list)
{
    // An upper bound, since empty routines and arrays are counted here but not added below.
    const std::size_t count = debug_file.routines.size() + debug_file.arrays.size();
#ifdef SMALL_MEMORY_MODEL
    // The real-mode build allocates at most 64 KB in one piece; the map sorts one list of
    // all its areas.
    if ((count + map_capacity) * sizeof(MapArea) > 65024)
        fatal("\nFatal: insufficient memory\n");
#endif
    list.named.reserve(count);
    // A routine's address goes through debug_code_address, while an array's is used as it stands.
    // A routine at 5000 with 20 bytes (hexadecimal) ends at 501f.
    for (const DebugRoutine& routine : debug_file.routines)
        if (routine.byte_count != 0)
            list.named.push_back({debug_code_address(routine.address),
                                  debug_code_address(routine.address) + routine.byte_count - 1, "Routine ",
                                  routine.name.c_str()});
    for (const DebugArray& array : debug_file.arrays)
        if (array.byte_count != 0)
            list.named.push_back({array.address, array.address + array.byte_count - 1, "Array ", array.name.c_str()});
}

// Adds nothing for a story without verbs. Several tables have no end of their own, so the start of
// the following table less 1 serves instead; this holds only while the tables lie in memory in the
// order used here.
void add_grammar_areas(AreaList& list, const GrammarLayout& grammar)
{
    if (grammar.verb_count == 0)
        return;
    ParserType type = grammar.parser_type;
    if (type == ParserType::infocom_v6) {
        // Eight bytes for each verb: 100 verbs from 0x2000 on end at 0x2000 + 800 - 1 = 0x231f.
        list.add(grammar.verb_table_start, grammar.verb_table_start + 8 * grammar.verb_count - 1,
                 "Verb grammar table");
        list.add(grammar.grammar_data_start, grammar.preposition_table_start - 1, "Grammar entries");
        list.add(grammar.action_table_start, grammar.preaction_table_start - 1, "Action routine table");
        list.add(grammar.preaction_table_start, grammar.preaction_table_start + 2 * grammar.action_count - 1,
                 "Pre-action routine table");
        return;
    }
    list.add(grammar.verb_table_start, grammar.grammar_data_start - 1, "Grammar pointer table");
    list.add(grammar.grammar_data_start, grammar.action_table_start - 1, "Grammar data");
    list.add(grammar.action_table_start, grammar.preaction_table_start - 1, "Action routine table");
    // This type gets no areas beyond the action routine table.
    if (type == ParserType::inform_gv2)
        return;
    bool infocom = type == ParserType::infocom_fixed || type == ParserType::infocom_variable;
    list.add(grammar.preaction_table_start, grammar.preposition_table_start - 1,
             infocom ? "Pre-action routine table" : "Parsing routine table");
    // preposition_table_end is already the last byte, so nothing is subtracted here.
    list.add(grammar.preposition_table_start, grammar.preposition_table_end, "Preposition table");
}

}  // namespace

void report_map()
{
    AreaList list;
    list.add(0, 63, "Story file header");
    if (story_header.header_extension != 0) {
        uint32_t extension = story_header.header_extension;
        uint32_t words = resident_word(extension);
        // The count does not include its own word: a count of 3 makes 8 bytes, from extension to
        // extension + 7.
        list.add(extension, extension + 2 * words + 1, "Header extension table");
        if (words > 2) {
            uint32_t unicode = resident_word(extension + 6);
            // One count byte and then two bytes for each character, so 69 characters end at
            // unicode + 138.
            if (unicode != 0)
                list.add(unicode, unicode + 2 * resident_byte(unicode), "Unicode table");
        }
    }
    AbbreviationLayout abbreviations = measure_abbreviations();
    if (abbreviations.abbreviation_count != 0) {
        list.add(abbreviations.abbreviation_table_start, abbreviations.abbreviation_table_end,
                 "Abbreviation pointer table");
        list.add(abbreviations.abbreviation_data_start, abbreviations.abbreviation_data_end, "Abbreviation data");
    }
    DictionaryLayout dictionary = measure_dictionary();
    list.add(dictionary.dictionary_start, dictionary.dictionary_end, "Dictionary");
    ObjectLayout objects = measure_objects();
    list.add(objects.object_table_start, objects.object_entries_end, "Object table");
    list.add(objects.property_data_start, objects.property_data_end, "Property data");
    add_grammar_areas(list, measure_grammar());

    // Needs the end of the property data, so measure_objects has to run before it.
    InformNameTables names = find_inform_tables(objects.property_data_end);
    // Versions below 600 add none of these tables, 600 to 609 add two, and 610 onwards adds all
    // three.
    if (names.inform_version >= 600) {
        list.add(names.class_numbers_start, names.class_numbers_end, "Class Prototype Object Numbers");
        list.add(names.property_names_start, names.property_names_end, "Property Names Table");
        if (names.inform_version >= 610)
            list.add(names.attribute_names_start, names.attribute_names_end, "Attribute Names Table");
    }
    // 240 variables of two bytes make 480 bytes, hence the last byte at + 479. The alphabet's + 77
    // comes from 3 * 26 = 78 bytes in the same way.
    list.add(story_header.globals, story_header.globals + 479u, "Global variables");
    list.add(story_header.resident_size, story.story_size - 1, "Paged memory");
    if (story_header.alphabet != 0)
        list.add(story_header.alphabet, story_header.alphabet + 77u, "Alphabet");

    // Areas that start together keep the order in which they were collected, the story's
    // own areas before those a debug file names.
    std::vector<MapArea> areas(list.areas.begin(), list.areas.begin() + static_cast<long>(list.count));
    // This fills list.named and leaves list.areas alone, so the copy made just before is still
    // complete.
    add_debug_areas(list);
    areas.insert(areas.end(), list.named.begin(), list.named.end());
    std::stable_sort(areas.begin(), areas.end(),
                     [](const MapArea& a, const MapArea& b) { return a.area_base < b.area_base; });

    print_formatted("\n    **** Story file map ****\n\n");
    print_formatted(" Base    End   Size\n");
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const MapArea& area = areas[i];
        if (i > 0) {
            uint32_t previous_end = areas[i - 1].area_end;
            if (area.area_base > previous_end + 1)
                print_formatted("%5lx  %5lx  %5lx\n", static_cast<unsigned long>(previous_end + 1),
                                static_cast<unsigned long>(area.area_base - 1),
                                static_cast<unsigned long>(area.area_base - previous_end - 1));
        }
        print_formatted("%5lx  %5lx  %5lx  %s", static_cast<unsigned long>(area.area_base),
                        static_cast<unsigned long>(area.area_end),
                        static_cast<unsigned long>(area.area_end - area.area_base + 1), area.area_name);
        if (area.item_name != nullptr)
            print_formatted("%s", area.item_name);
        print_formatted("\n");
    }
}
