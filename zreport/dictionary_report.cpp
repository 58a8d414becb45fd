#include "dictionary_report.h"

#include "hex_text.h"
#include "output_formatter.h"
#include "story_file.h"
#include "text_decoder.h"

namespace {

struct DictionaryHeader {
    uint32_t separators_start;
    uint32_t separator_count;
    uint32_t entry_length;
    uint32_t entry_count;
    uint32_t first_entry;
};

DictionaryHeader read_dictionary_header()
{
    DictionaryHeader header{};
    uint32_t address = story_header.dictionary;
    header.separator_count = fetch_byte(address);
    header.separators_start = address;
    address += header.separator_count;
    header.entry_length = fetch_byte(address);
    header.entry_count = fetch_word(address);
    header.first_entry = address;
    return header;
}

// Inform's dictionary flags are one bit per part of speech.
void print_inform_flags(uint8_t flags)
{
    if (flags & 0x80)
        print_formatted(" <noun>");
    if (flags & 0x08)
        print_formatted(" <prep>");
    if (flags & 0x04)
        print_formatted(" <plural>");
    if (flags & 0x02)
        print_formatted(" <meta>");
    if (flags & 0x01)
        print_formatted(" <verb>");
}

// Infocom's low two bits say which part of speech the entry's first value byte serves;
// that one is named first.
void print_infocom_flags(uint8_t flags)
{
    uint32_t first = flags % 4;
    static constexpr uint8_t first_bits[4] = {0x08, 0x40, 0x20, 0x10};
    static constexpr const char* first_names[4] = {" <prep>", " <verb>", " <adj>", " <dir>"};
    if (flags & first_bits[first])
        print_formatted("%s", first_names[first]);
    if ((flags & 0x10) && first != 3)
        print_formatted(" <dir>");
    if ((flags & 0x20) && first != 2)
        print_formatted(" <adj>");
    if ((flags & 0x40) && first != 1)
        print_formatted(" <verb>");
    if ((flags & 0x08) && first != 0)
        print_formatted(" <prep>");
    if (flags & 0x80)
        print_formatted(" <noun>");
    if (flags & 0x04)
        print_formatted(" <special>");
}

}  // namespace

DictionaryLayout measure_dictionary()
{
    DictionaryHeader header = read_dictionary_header();
    DictionaryLayout layout{};
    layout.dictionary_start = story_header.dictionary;
    layout.dictionary_end = header.first_entry + header.entry_length * header.entry_count - 1;
    layout.dictionary_entry_count = header.entry_count;
    return layout;
}

void report_dictionary(int columns)
{
    if (columns == 0)
        columns = story_header.version <= 3 ? 5 : 4;
    bool inform = serial_is_inform_date();
    uint32_t text_bytes = story_header.version <= 3 ? 4 : 6;

    print_formatted("\n    **** Dictionary ****\n\n");
    DictionaryHeader header = read_dictionary_header();
    print_formatted("  Word separators = \"");
    uint32_t address = header.separators_start;
    for (uint32_t i = 0; i < header.separator_count; ++i)
        print_formatted("%c", fetch_byte(address));
    print_formatted("\"\n");
    print_formatted("  Word count = %u, word size = %u\n", header.entry_count, header.entry_length);

    int length = static_cast<int>(header.entry_length);
    for (uint32_t i = 1; i <= header.entry_count; ++i) {
        uint32_t entry = header.first_entry + (i - 1) * header.entry_length;
        if (columns == 1 || static_cast<int>(i) % columns == 1)
            print_formatted("\n");
        print_formatted("[%4u] ", i);
        if (columns == 1)
            print_formatted("@ $%02x ", entry);
        uint32_t text_end = entry;
        int characters = decode_dictionary_word(text_end, text_bytes);
        for (int k = characters; k <= length; ++k)
            print_formatted("%s", " ");
        if (columns != 1)
            continue;
        print_formatted("[");
        uint32_t entry_end = entry + header.entry_length;
        for (uint32_t byte = text_end; byte < entry_end;) {
            if (byte != text_end)
                print_formatted("%s", " ");
            print_formatted("%s", hex_byte(fetch_byte(byte)));
        }
        print_formatted("]");
        uint8_t flags = resident_byte(entry + text_bytes);
        if (inform)
            print_inform_flags(flags);
        else if (story_header.version != 6)
            print_infocom_flags(flags);
    }
    print_formatted("\n");
}
