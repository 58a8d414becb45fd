/*
 * Prints the fields of story_header as labelled lines, with addresses in hexadecimal, and leaves
 * out optional tables and offsets whose field is 0. report_header drives the work: the helpers
 * turn flag bits and key codes into names, and report_header_extension closes the report. They
 * read the globals story_header, version_params and story, so a story must be loaded first. Lists
 * that may wrap are printed between set_indent(true) and set_indent(false), formatter state that
 * has to be switched back before the next label.
 */
#include "header_report.h"

#include <cstdint>

#include "output_formatter.h"
#include "print_format.h"
#include "story_file.h"

namespace {

// Labels of flags 1, bits 1 to 7 (bit 0 never passes the version check).
constexpr const char* interpreter_flags_early[8] = {
    nullptr, "Display time", "Unknown (0x04)", "Tandy", "No status line", "Windows available",
    "Proportional fonts used", "Unknown (0x80)"};
// The bit number is the index, so an entry put in or taken out in the middle would shift the names
// after it.
constexpr const char* interpreter_flags_late[8] = {
    nullptr, "Pictures", "Bold font", "Emphasis", "Fixed space font", "Unknown (0x20)",
    "Unknown (0x40)", "Timed input"};

// Bit 8 has no meaning before version 4; it is shown like the other unnamed bits.
constexpr const char* game_flags_early[16] = {
    "Scripting", "Use fixed font", "Unknown (0x0004)", "Unknown (0x0008)", "Supports sound",
    "Unknown (0x0020)", "Unknown (0x0040)", "Unknown (0x0080)", "Unknown (0x0100)",
    "Unknown (0x0200)", "Unknown (0x0400)", "Unknown (0x0800)", "Unknown (0x1000)",
    "Unknown (0x2000)", "Unknown (0x4000)", "Unknown (0x8000)"};
constexpr const char* game_flags_late[16] = {
    "Scripting", "Use fixed font", "Screen refresh required", "Supports graphics", "Supports undo",
    "Supports mouse", "Supports colour", "Supports sound", "Supports menus", "Unknown (0x0200)",
    "Printer error", "Unknown (0x0800)", "Unknown (0x1000)", "Unknown (0x2000)",
    "Unknown (0x4000)", "Unknown (0x8000)"};

// Items of a list: the first alone, every later one after ", ".
struct ListPrinter {
    // Also tells the caller, after its loop, that nothing was printed and "None" is due.
    bool any = false;
    void item(const char* text)
    {
        if (any)
            emit<", %s">(text);
        else
            emit<"%s">(text);
        any = true;
    }
};

void print_interpreter_flags()
{
    const bool early = story_header.version <= 3;
    const uint8_t flags = story_header.interpreter_flags;
    ListPrinter list;
    for (int bit = 0; bit < 8; ++bit) {
        const bool set = (flags >> bit) & 1;
        // Up to version 3 a clear bit 1 has a meaning too, so it gets a name. Flags 0x10 in
        // version 3 read "Display score/moves, No status line", and "None" can appear only from
        // version 4 on.
        if (early && bit == 1 && !set)
            list.item("Display score/moves");
        // Bit 0 has no label in either table, and its nullptr must not reach %s.
        if (set && bit > 0)
            list.item(early ? interpreter_flags_early[bit] : interpreter_flags_late[bit]);
    }
    if (!list.any)
        emit<"None">();
}

void print_game_flags()
{
    const bool early = story_header.version <= 3;
    ListPrinter list;
    // Flags 0x0011 have bits 0 and 4 set: "Scripting, Supports sound" up to version 3, "Scripting,
    // Supports undo" after it.
    for (int bit = 0; bit < 16; ++bit)
        if ((story_header.game_flags >> bit) & 1)
            list.item(early ? game_flags_early[bit] : game_flags_late[bit]);
    if (!list.any)
        emit<"None">();
}

// Names a key code by its range. A code outside the ranges is printed in hexadecimal rather than
// dropped, so the list accounts for the whole table.
void print_key_name(bool first, uint8_t key)
{
    const char* separator = first ? "" : ", ";
    if (key >= 129 && key <= 132) {
        constexpr const char* arrows[4] = {"Up arrow", "Down arrow", "Left arrow", "Right arrow"};
        emit<"%s%s">(separator, arrows[key - 129]);
    } else if (key >= 133 && key <= 144) {
        // Code 133 gives F1 and code 144 gives F12.
        emit<"%sF%d">(separator, key - 132);
    } else if (key >= 145 && key <= 154) {
        // Keypad numbers start at 0: code 145 gives KP0 and code 154 gives KP9.
        emit<"%sKP%d">(separator, key - 145);
    } else if (key >= 252) {
        constexpr const char* mouse[4] = {"Menu click", "Single mouse click", "Double mouse click",
                                          "Any function key"};
        emit<"%s%s">(separator, mouse[key - 252]);
    } else {
        emit<"%sUnknown key (0x%02x)">(separator, key);
    }
}

// The table ends at its first 0; one without a 0 runs on to the end of the story and
// stops there with the read error.
void print_terminating_keys()
{
    uint32_t address = story_header.terminating_keys;
    bool first = true;
    // fetch_byte moves address on to the next byte, so the loop needs no step of its own.
    for (uint8_t key = fetch_byte(address); key != 0; key = fetch_byte(address)) {
        print_key_name(first, key);
        first = false;
    }
}

// Asks for both a date serial and a user_area byte above the character '5'. Where both hold,
// report_header prints user_area bytes 4 to 7 as version characters, such as 6.31.
bool is_inform6_header()
{
    return serial_is_inform_date() && story_header.user_area[4] > '5';
}

} // namespace

void report_header()
{
    const StoryHeader& h = story_header;
    emit<"\n    **** Story file header ****\n\n">();
    emit<"Z-code version:           %d\n">(h.version);
    emit<"Interpreter flags:        ">();
    set_indent(true);
    print_interpreter_flags();
    emit<"\n">();
    set_indent(false);
    emit<"Release number:           %d\n">(h.release);
    emit<"Size of resident memory:  %04x\n">(h.resident_size);
    // In version 6 start_pc is a packed routine address, so it is scaled and the scaled routines
    // offset is added. With a packed_scale of 4 and a length_scale of 8, start_pc 1000 and offset
    // 200 (hexadecimal) give 4000 + 1000 = 05000.
    if (h.version == 6) {
        unsigned long main_routine = static_cast<unsigned long>(h.start_pc) * version_params.packed_scale
                                   + static_cast<unsigned long>(h.routines_offset) * version_params.length_scale;
        emit<"Main routine address:     %05lx\n">(main_routine);
    } else {
        emit<"Start PC:                 %04x\n">(h.start_pc);
    }
    emit<"Dictionary address:       %04x\n">(h.dictionary);
    emit<"Object table address:     %04x\n">(h.object_table);
    emit<"Global variables address: %04x\n">(h.globals);
    emit<"Size of dynamic memory:   %04x\n">(h.dynamic_size);
    emit<"Game flags:               ">();
    set_indent(true);
    print_game_flags();
    emit<"\n">();
    set_indent(false);
    emit<"Serial number:            %c%c%c%c%c%c\n">(h.serial[0], h.serial[1], h.serial[2],
                    h.serial[3], h.serial[4], h.serial[5]);
    if (h.abbreviations != 0)
        emit<"Abbreviations address:    %04x\n">(h.abbreviations);
    // The header's length field only decides whether the two lines appear; the size printed is
    // story.story_size.
    if (h.file_length != 0) {
        emit<"File size:                %05lx\n">(static_cast<unsigned long>(story.story_size));
        emit<"Checksum:                 %04x\n">(h.checksum);
    }
    if (h.routines_offset != 0)
        emit<"Routines offset:          %05lx\n">(static_cast<unsigned long>(h.routines_offset) * version_params.length_scale);
    if (h.strings_offset != 0)
        emit<"Strings offset:           %05lx\n">(static_cast<unsigned long>(h.strings_offset) * version_params.length_scale);
    if (h.terminating_keys != 0) {
        emit<"Terminating keys address: %04x\n">(h.terminating_keys);
        emit<"    Keys used: ">();
        set_indent(true);
        print_terminating_keys();
        emit<"\n">();
        set_indent(false);
    }
    if (h.alphabet != 0) {
        emit<"Alphabet address:         %04x\n">(h.alphabet);
        emit<"    ">();
        set_indent(true);
        // The table is 78 bytes, three rows of 26 without gaps, so row 2 starts at h.alphabet +
        // 52.
        for (uint32_t row = 0; row < 3; ++row) {
            emit<"\"">();
            for (uint32_t i = 0; i < 26; ++i)
                emit<"%c">(resident_byte(h.alphabet + 26 * row + i));
            emit<"\"\n">();
        }
        set_indent(false);
    }
    if (h.header_extension != 0)
        emit<"Header extension address: %04x\n">(h.header_extension);
    if (is_inform6_header())
        emit<"Inform Version:           %c%c%c%c\n">(h.user_area[4], h.user_area[5],
                        h.user_area[6], h.user_area[7]);
    report_header_extension();
}

void report_header_extension()
{
    const uint32_t extension = story_header.header_extension;
    if (extension == 0)
        return;
    // The first word of the table counts the words that follow it.
    const uint16_t length = resident_word(extension);
    emit<"Header extension length:  %04x\n">(length);
    // The Unicode address is word 3, at byte 6, and exists only if the count is at least 3. In a
    // shorter table this would read whatever lies behind it.
    if (length > 2)
        emit<"Unicode table address:    %04x\n">(resident_word(extension + 6));
}
