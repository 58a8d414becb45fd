#include "object_table.h"

#include <vector>

#include "debug_file.h"
#include "hex_text.h"
#include "inform_names.h"
#include "output_formatter.h"
#include "story_file.h"
#include "text_decoder.h"

namespace {

bool small_objects()
{
    return story_header.version <= 3;
}

// Offset of the property-table address within an object entry.
uint32_t property_pointer_offset()
{
    return small_objects() ? 7 : 12;
}

uint32_t property_table_of(uint32_t object_number)
{
    uint32_t address = entry_address(object_number) + property_pointer_offset();
    return fetch_word(address);
}

// The three tree links: bytes in versions 1 to 3, words from version 4 on.
struct ObjectLinks {
    uint32_t parent;
    uint32_t sibling;
    uint32_t child;
};

ObjectLinks links_of(uint32_t object_number)
{
    if (small_objects()) {
        uint32_t address = entry_address(object_number) + 4;
        ObjectLinks links{};
        links.parent = fetch_byte(address);
        links.sibling = fetch_byte(address);
        links.child = fetch_byte(address);
        return links;
    }
    uint32_t address = entry_address(object_number) + 6;
    ObjectLinks links{};
    links.parent = fetch_word(address);
    links.sibling = fetch_word(address);
    links.child = fetch_word(address);
    return links;
}

bool inside_story(uint32_t address)
{
    return address < story.story_size;
}

// Reads one size field at address (advancing it) and gives the property number and
// data length. Returns false for the size byte 0 that ends a property table.
bool read_size_field(uint32_t& address, uint32_t& number, uint32_t& length)
{
    uint8_t size = fetch_byte(address);
    if (size == 0)
        return false;
    number = size & version_params.property_number_mask;
    if (small_objects()) {
        length = ((size & version_params.property_size_mask) >> 5) + 1;
    } else if (size & 0x80) {
        length = fetch_byte(address) & version_params.property_size_mask;
        if (length == 0)
            length = 64;
    } else {
        length = (size & 0x40) ? 2 : 1;
    }
    return true;
}

// Skips the short name at address: the length byte, then words up to the one with its
// top bit set (the length byte itself is not trusted for the skip). Stops at the story's
// end so that a name without an end bit cannot run the walk past the file.
void skip_short_name(uint32_t& address)
{
    uint8_t length = fetch_byte(address);
    if (length == 0)
        return;
    while (inside_story(address + 1)) {
        uint16_t word = fetch_word(address);
        if (word & 0x8000)
            return;
    }
    address = story.story_size;
}

}  // namespace

uint32_t entry_address(uint32_t object_number)
{
    if (small_objects())
        return story_header.object_table + 53 + 9 * object_number;
    return story_header.object_table + 112 + 14 * object_number;
}

ObjectLayout measure_objects()
{
    ObjectLayout layout{};
    layout.object_table_start = story_header.object_table;
    uint32_t entry_size = small_objects() ? 9 : 14;
    uint32_t highest = 0;
    uint32_t entry = 0;
    do {
        ++layout.object_count;
        entry = entry_address(layout.object_count);
        if (layout.property_data_start != 0 && entry >= layout.property_data_start)
            break;
        uint32_t pointer = entry + property_pointer_offset();
        uint32_t properties = fetch_word(pointer);
        if (layout.property_data_start == 0 || properties < layout.property_data_start)
            layout.property_data_start = properties;
        if (highest == 0 || properties > highest)
            highest = properties;
    } while (entry + entry_size < layout.property_data_start);
    layout.object_entries_end = entry + entry_size - 1;

    // A highest table that never reaches its size byte 0 ends at the story's last byte
    // rather than in a read error: the map and the name-table search still get an answer.
    uint32_t address = highest;
    layout.property_data_end = story.story_size - 1;
    if (!inside_story(address))
        return layout;
    skip_short_name(address);
    while (inside_story(address)) {
        uint32_t size_field = address;
        uint32_t number = 0;
        uint32_t length = 0;
        if (!read_size_field(address, number, length)) {
            layout.property_data_end = size_field;
            break;
        }
        address += length;
    }
    return layout;
}

void print_short_name(uint32_t object_number)
{
    print_formatted("\"");
    if (object_number != 0) {
        uint32_t address = property_table_of(object_number);
        uint32_t name = address;
        if (fetch_byte(name) != 0)
            decode_zstring(name);
    }
    print_formatted("\"");
}

void print_property_list(uint32_t address, uint32_t property_names)
{
    while (inside_story(address)) {
        uint32_t number = 0;
        uint32_t length = 0;
        if (!read_size_field(address, number, length))
            return;
        print_formatted("            ");
        if (print_property_name(property_names, number))
            print_formatted("\n              ");
        else
            print_formatted("  ");
        print_formatted("[%2u] ", number);
        // The data bytes ("%02x " each) go to the formatter a line's worth at a time. The data
        // of the last property in a malformed story may reach past the file.
        char text[3 * 24 + 1];
        uint32_t used = 0;
        for (uint32_t i = 0; i < length && inside_story(address); ++i) {
            const char* digits = hex_byte(fetch_byte(address));
            text[used++] = digits[0];
            text[used++] = digits[1];
            text[used++] = ' ';
            if (used == sizeof text - 1) {
                text[used] = '\0';
                print_formatted("%s", text);
                used = 0;
            }
        }
        text[used] = '\0';
        print_formatted("%s", text);
        print_formatted("\n");
    }
}

void report_objects(bool symbolic)
{
    ObjectLayout layout = measure_objects();
    uint32_t attribute_names = 0;
    uint32_t property_names = 0;
    if (symbolic) {
        InformNameTables tables = find_inform_tables(layout.property_data_end);
        attribute_names = tables.attribute_names_start;
        property_names = tables.property_names_start;
    }
    print_formatted("\n    **** Objects ****\n\n");
    print_formatted("  Object count = %u\n", layout.object_count);

    uint32_t attribute_bytes = small_objects() ? 4 : 6;
    for (uint32_t n = 1; n <= layout.object_count; ++n) {
        print_formatted("\n");
        print_formatted("%3u. Attributes: ", n);
        uint32_t address = entry_address(n);
        bool any = false;
        for (uint32_t byte_index = 0; byte_index < attribute_bytes; ++byte_index) {
            uint8_t flags = fetch_byte(address);
            for (uint32_t bit = 0; bit < 8; ++bit) {
                if (!(flags & (0x80 >> bit)))
                    continue;
                uint32_t attribute = byte_index * 8 + bit;
                print_formatted("%s", any ? ", " : "");
                any = true;
                if (print_attribute_name(attribute_names, attribute))
                    print_formatted("(%u)", attribute);
                else
                    print_formatted("%u", attribute);
            }
        }
        if (!any)
            print_formatted("None");
        print_formatted("\n");

        ObjectLinks links = links_of(n);
        print_formatted("     Parent object: %3u  ", links.parent);
        print_formatted("Sibling object: %3u  ", links.sibling);
        print_formatted("Child object: %3u\n", links.child);

        uint32_t properties = property_table_of(n);
        print_formatted("     Property address: %04lx\n", static_cast<unsigned long>(properties));
        print_formatted("         Description: \"");
        uint32_t after_name = properties;
        if (fetch_byte(after_name) != 0) {
            after_name = properties + 1;
            decode_zstring(after_name);
        }
        print_formatted("\"\n");
        // The name the source gave the object, from the compiler's debug file (-k).
        if (const char* identifier = debug_object_name(n))
            print_formatted("          Identifier: %s\n", identifier);
        print_formatted("          Properties:\n");
        print_property_list(after_name, property_names);
    }
}

void report_object_tree()
{
    ObjectLayout layout = measure_objects();
    print_formatted("\n    **** Object tree ****\n\n");

    // Within one root's walk each object is drawn at most once: links that form a cycle,
    // or that lead back into a part of the walk already drawn, end that branch instead of
    // looping for ever. The marks are cleared for the next root, so a root with siblings
    // still shows them under itself and again as roots of their own.
    std::vector<bool> drawn(65536, false);
    std::vector<uint16_t> marked;
    // Object numbers are 16-bit, and the depth never exceeds the number of objects drawn.
    struct Step {
        uint16_t object;
        uint16_t depth;
    };
    std::vector<Step> pending;
    for (uint32_t root = 1; root <= layout.object_count; ++root) {
        if (links_of(root).parent != 0)
            continue;
        pending.push_back({static_cast<uint16_t>(root), 0});
        while (!pending.empty()) {
            Step step = pending.back();
            pending.pop_back();
            if (step.object == 0 || drawn[step.object])
                continue;
            drawn[step.object] = true;
            marked.push_back(step.object);
            for (uint32_t i = 0; i < step.depth; ++i)
                print_formatted(" . ");
            print_formatted("[%3u] ", step.object);
            print_short_name(step.object);
            print_formatted("\n");
            ObjectLinks links = links_of(step.object);
            // The sibling is drawn after the child's whole subtree.
            pending.push_back({static_cast<uint16_t>(links.sibling), step.depth});
            pending.push_back({static_cast<uint16_t>(links.child), static_cast<uint16_t>(step.depth + 1)});
        }
        for (uint16_t object : marked)
            drawn[object] = false;
        marked.clear();
    }
}
