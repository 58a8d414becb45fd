#include "inform_names.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "debug_file.h"
#include "fatal.h"
#include "output_formatter.h"
#include "seekable_file.h"
#include "story_file.h"
#include "text_decoder.h"

SymbolTable symbol_table;

namespace {

// Names are kept to what one formatted call may print.
constexpr std::size_t longest_name = 79;
// The numbers each kind can have in any story: 48 attributes, 63 properties, 240 globals.
// A line naming a number beyond them can never be shown and is ignored like a negative
// one, so the arrays stay small whatever the file says.
constexpr long highest_attribute = 47;
constexpr long highest_property = 63;
constexpr long highest_global = 239;
constexpr long largest_symbol_file = 4L * 1024 * 1024;

enum class SymbolKind { ignored, accepted, attribute, global, property };

struct SymbolLine {
    SymbolKind kind = SymbolKind::ignored;
    long number = 0;
    std::string name;
};

bool is_separator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

SymbolLine parse_symbol_line(const char* text)
{
    std::string words[4];
    int count = 0;
    const char* p = text;
    while (*p != '\0' && count < 4) {
        while (*p != '\0' && is_separator(*p))
            ++p;
        if (*p == '\0')
            break;
        const char* start = p;
        while (*p != '\0' && !is_separator(*p))
            ++p;
        words[count++].assign(start, p);
    }

    SymbolLine line;
    if (count < 3)
        return line;
    switch (std::tolower(static_cast<unsigned char>(words[0][0]))) {
    case 'a': line.kind = SymbolKind::attribute; break;
    case 'g': line.kind = count > 3 ? SymbolKind::ignored : SymbolKind::global; break;
    case 'p': line.kind = SymbolKind::property; break;
    case 'l':
    case 'r': line.kind = SymbolKind::accepted; break;
    default: return line;
    }
    errno = 0;
    line.number = std::strtol(words[1].c_str(), nullptr, 0);
    long highest = line.kind == SymbolKind::attribute ? highest_attribute
                   : line.kind == SymbolKind::property ? highest_property
                   : line.kind == SymbolKind::global   ? highest_global
                                                       : LONG_MAX;
    if (line.number < 0 || line.number > highest || errno == ERANGE) {
        line.kind = SymbolKind::ignored;
        return line;
    }
    line.name = words[2].substr(0, longest_name);
    return line;
}

std::vector<std::string>* names_of(SymbolTable& table, SymbolKind kind)
{
    switch (kind) {
    case SymbolKind::attribute: return &table.attributes;
    case SymbolKind::global: return &table.globals;
    case SymbolKind::property: return &table.properties;
    default: return nullptr;
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads the next line of the file (a line longer than 255 characters is read as several;
// a last line without a line end is read like any other); false at the end of the file.
bool read_symbol_line(std::FILE* file, SymbolLine& line)
{
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, file) == nullptr)
        return false;
    line = parse_symbol_line(buffer);
    return true;
}

bool print_symbol(const std::vector<std::string>& names, uint32_t number)
{
    if (number >= names.size() || names[number].empty())
        return false;
    print_formatted("%s", names[number].c_str());
    return true;
}

// A name from the compiler's debug file (-k) fills in where the story's own tables name
// nothing, and comes before the user symbol file's: it is the name the source gave.
bool print_debug_name(const char* name)
{
    if (name == nullptr)
        return false;
    print_formatted("%s", name);
    return true;
}

}  // namespace

bool is_inform6_story()
{
    return serial_is_inform_date() && story_header.user_area[4] > '5';
}

InformNameTables find_inform_tables(uint32_t property_data_end)
{
    InformNameTables tables{};
    if (is_inform6_story()) {
        const uint8_t* digits = story_header.user_area + 4;
        tables.inform_version = static_cast<uint16_t>((digits[0] - '0') * 100 + (digits[2] - '0') * 10 +
                                                      (digits[3] - '0'));
        tables.class_numbers_start = property_data_end + 1;
        uint32_t address = tables.class_numbers_start;
        while (fetch_word(address) != 0) {
        }
        tables.class_numbers_end = address - 1;
        tables.property_names_start = tables.class_numbers_end + 1;
        address = tables.property_names_start;
        uint32_t count = fetch_word(address);
        tables.property_names_end = tables.property_names_start + 2 * count - 1;
        if (tables.inform_version > 609) {
            tables.attribute_names_start = tables.property_names_end + 1;
            tables.attribute_names_end = tables.attribute_names_start + 95;
        }
    }
    print_formatted("Inform Version: %u\n", tables.inform_version);
    return tables;
}

void read_symbol_file(const char* path)
{
    // Read as raw bytes, so that every system sees the same lines: a carriage return is a
    // word separator anyway, and Windows' text mode would end the file at a Ctrl-Z.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file)
        return;
    // Two passes need a file that can be read again, and a bounded one: a real symbol
    // file has a few hundred lines, and a device such as /dev/zero never ends.
    std::FILE* opened = file.release();
    const SeekableResult readable = make_seekable(opened, largest_symbol_file, true);
    file.reset(opened);
    if (readable == SeekableResult::directory)
        fatal("\nFatal: symbol file is a directory\n");
    if (readable == SeekableResult::too_long)
        fatal("\nFatal: symbol file longer than 4 MB\n");
    if (readable == SeekableResult::failed)
        fatal("\nFatal: symbol file read error\n");

    SymbolTable table;
    try {
        long highest[3] = {-1, -1, -1};
        auto slot = [](SymbolKind kind) {
            return kind == SymbolKind::attribute ? 0 : kind == SymbolKind::global ? 1 : 2;
        };
        SymbolLine line;
        while (read_symbol_line(file.get(), line)) {
            if (names_of(table, line.kind) != nullptr && line.number > highest[slot(line.kind)])
                highest[slot(line.kind)] = line.number;
        }
        table.attributes.resize(static_cast<std::size_t>(highest[0] + 1));
        table.globals.resize(static_cast<std::size_t>(highest[1] + 1));
        table.properties.resize(static_cast<std::size_t>(highest[2] + 1));

        std::rewind(file.get());
        while (read_symbol_line(file.get(), line)) {
            std::vector<std::string>* names = names_of(table, line.kind);
            if (names != nullptr)
                (*names)[static_cast<std::size_t>(line.number)] = line.name;
        }
    } catch (const std::bad_alloc&) {
        fatal("\nFatal: insufficient memory\n");
    }
    symbol_table = std::move(table);
}

void clear_symbol_table()
{
    symbol_table = {};
}

bool print_story_name(uint32_t table, uint32_t index)
{
    uint32_t address = table + 2 * index;
    uint16_t packed = fetch_word(address);
    if (packed == 0)
        return false;
    uint32_t name = packed * version_params.packed_scale +
                    story_header.strings_offset * version_params.length_scale;
    decode_zstring(name);
    return true;
}

bool print_attribute_name(uint32_t table, uint32_t number)
{
    if (table != 0 && print_story_name(table, number))
        return true;
    if (print_debug_name(debug_attribute_name(number)))
        return true;
    if (table != 0)
        return false;
    return print_symbol(symbol_table.attributes, number);
}

bool print_property_name(uint32_t table, uint32_t number)
{
    if (table != 0 && print_story_name(table, number))
        return true;
    if (print_debug_name(debug_property_name(number)))
        return true;
    if (table != 0)
        return false;
    return print_symbol(symbol_table.properties, number);
}

bool print_action_name(uint32_t table, uint32_t number)
{
    if (table != 0 && print_story_name(table, number))
        return true;
    return print_debug_name(debug_action_name(number));
}

bool print_global_name(uint32_t number)
{
    if (print_debug_name(debug_global_name(number)))
        return true;
    return print_symbol(symbol_table.globals, number);
}
