/*
 * Measures the story's dictionary and prints its words in columns. Both public functions start
 * from read_dictionary_header, which turns the variable-length header into addresses and counts,
 * and entries are then found by multiplying. A one-column report adds each entry's data bytes and
 * part-of-speech flags, and serial_is_inform_date picks the flag scheme.
 */
#include "dictionary_report.h"

#include "output_formatter.h"
#include "print_format.h"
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
    // Each fetch moves address on, so the order of the reads is the layout. With 3 separators and
    // the dictionary at 0x1000, they start at 0x1001, the entry length is at 0x1004, the count at
    // 0x1005 and the first entry at 0x1007.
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
        emit<" <noun>">();
    if (flags & 0x08)
        emit<" <prep>">();
    if (flags & 0x04)
        emit<" <plural>">();
    if (flags & 0x02)
        emit<" <meta>">();
    if (flags & 0x01)
        emit<" <verb>">();
}

// Infocom's low two bits say which part of speech the entry's first value byte serves;
// that one is named first.
void print_infocom_flags(uint8_t flags)
{
    // Flags 0x62 give 2, so <adj> is printed first and skipped below, then <verb> follows.
    uint32_t first = flags % 4;
    static constexpr uint8_t first_bits[4] = {0x08, 0x40, 0x20, 0x10};
    static constexpr const char* first_names[4] = {" <prep>", " <verb>", " <adj>", " <dir>"};
    if (flags & first_bits[first])
        emit<"%s">(first_names[first]);
    if ((flags & 0x10) && first != 3)
        emit<" <dir>">();
    if ((flags & 0x20) && first != 2)
        emit<" <adj>">();
    if ((flags & 0x40) && first != 1)
        emit<" <verb>">();
    if ((flags & 0x08) && first != 0)
        emit<" <prep>">();
    if (flags & 0x80)
        emit<" <noun>">();
    if (flags & 0x04)
        emit<" <special>">();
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

    emit<"\n    **** Dictionary ****\n\n">();
    DictionaryHeader header = read_dictionary_header();
    emit<"  Word separators = \"">();
    uint32_t address = header.separators_start;
    for (uint32_t i = 0; i < header.separator_count; ++i)
        emit<"%c">(fetch_byte(address));
    emit<"\"\n">();
    emit<"  Word count = %u, word size = %u\n">(header.entry_count, header.entry_length);

    int length = static_cast<int>(header.entry_length);
    for (uint32_t i = 1; i <= header.entry_count; ++i) {
        uint32_t entry = header.first_entry + (i - 1) * header.entry_length;
        // With 4 columns, entries 1, 5 and 9 open a row. One column needs its own test, as a
        // remainder by 1 is never 1.
        if (columns == 1 || static_cast<int>(i) % columns == 1)
            emit<"\n">();
        emit<"[%4u] ">(i);
        if (columns == 1)
            emit<"@ $%02x ">(entry);
        uint32_t text_end = entry;
        int characters = decode_dictionary_word(text_end, text_bytes);
        // Pads to one more than the entry length: 5 characters in a 7-byte entry get 3 blanks.
        for (int k = characters; k <= length; ++k)
            emit<"%s">(" ");
        if (columns != 1)
            continue;
        emit<"[">();
        uint32_t entry_end = entry + header.entry_length;
        // No increment here, since fetch_byte moves byte itself.
        for (uint32_t byte = text_end; byte < entry_end;) {
            if (byte != text_end)
                emit<" ">();
            emit<"%02x">(fetch_byte(byte));
        }
        emit<"]">();
        // The flags are the first byte after the encoded text. In version 6 they are named only
        // for Inform stories.
        uint8_t flags = resident_byte(entry + text_bytes);
        if (inform)
            print_inform_flags(flags);
        else if (story_header.version != 6)
            print_infocom_flags(flags);
    }
    emit<"\n">();
}
