// The compiler's debug file (inform6 -k writes gameinfo.dbg): the XML "inform-story-file"
// read into plain records, checked against the story it claims, and the look-ups by
// number and address that the listings and reports name things with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Names longer than this are kept cut, as the user symbol file's are.
inline constexpr std::size_t longest_debug_name = 79;

struct DebugLocal {
    uint32_t index;  // the variable number, 1 to 15
    std::string name;
};

struct DebugSequencePoint {
    uint32_t address;  // from code_base
    uint32_t file_index;  // a source's index
    uint32_t line;
};

struct DebugRoutine {
    std::string name;
    uint32_t address;     // of the routine's header, from code_base
    uint32_t byte_count;
    std::vector<DebugLocal> locals;              // ascending by index, one a local
    std::vector<DebugSequencePoint> points;      // ascending by address
};

// Objects, classes, attributes, properties, actions, fake actions and constants: a name
// and a number (for a class, its object number).
struct DebugValue {
    std::string name;
    int32_t value;
};

struct DebugGlobal {
    std::string name;
    uint32_t address;  // of the variable's word in the globals table
};

struct DebugArray {
    std::string name;
    uint32_t address;
    uint32_t byte_count;
};

struct DebugSource {
    uint32_t index;
    std::string name;  // the file's name without its folders
};

struct DebugFile {
    bool loaded = false;
    // Where the routine and sequence-point addresses count from in the open story: in
    // versions 6 and 7 the compiler gives them from the routines offset, elsewhere from 0.
    // Set by check_debug_file.
    uint32_t code_base = 0;
    std::vector<uint8_t> story_prefix;  // the story's first bytes, as the file gives them
    std::vector<DebugRoutine> routines;  // ascending by address, none inside another
    std::vector<DebugGlobal> globals;
    std::vector<DebugValue> objects;
    std::vector<DebugValue> classes;
    std::vector<DebugValue> attributes;
    std::vector<DebugValue> properties;
    std::vector<DebugValue> actions;
    std::vector<DebugValue> fake_actions;
    std::vector<DebugValue> constants;
    std::vector<DebugArray> arrays;
    std::vector<DebugSource> sources;
};

// Read with -k; it serves every story named after it, and each must be the one it was
// written for.
extern DebugFile debug_file;

// Reads the file into debug_file, replacing an earlier one. A file that cannot be read,
// is larger than largest_debug_file, or is damaged, is fatal.
void read_debug_file(const char* path);
void clear_debug_file();

// For the open story: when a debug file is loaded, refuses it unless its prefix is the
// story's first bytes and everything it places lies inside the story. Call after
// load_story, before anything about the story is printed.
void check_debug_file();

// A routine's or sequence point's address in the open story.
uint32_t debug_code_address(uint32_t file_address);

// Look-ups by the story's addresses; each returns nullptr where the file names nothing
// (or none is loaded).
const DebugRoutine* debug_routine_at(uint32_t address);  // its header at the address
const char* debug_local_name(const DebugRoutine& routine, uint32_t index);
// The sequence point that starts at the address, in the routine.
const DebugSequencePoint* debug_point_at(const DebugRoutine& routine, uint32_t address);
const char* debug_source_name(uint32_t file_index);
const char* debug_global_name(uint32_t number);  // global 0 is variable 16
const char* debug_object_name(uint32_t number);
const char* debug_attribute_name(uint32_t number);
const char* debug_property_name(uint32_t number);
// Without the "##" the compiler writes before an action's name.
const char* debug_action_name(uint32_t number);
