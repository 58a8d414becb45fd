#include "text_decoder.h"

#include <array>
#include <cstring>

#include "output_formatter.h"
#include "story_file.h"

namespace {

constexpr int alphabet_row_length = 26;

struct AlphabetTable {
    bool built = false;
    std::array<std::array<char, alphabet_row_length>, 3> rows{};
    // For each alphabet and Z-character: the character it prints when nothing is
    // pending, or -1 when it does something else (shifts, abbreviations, the escape
    // and the line feed of the third alphabet). The common case in one look-up.
    std::array<std::array<int16_t, 32>, 3> plain{};
};

AlphabetTable alphabet_table;

constexpr const char* default_rows_v1[3] = {
    "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", " 0123456789.,!?_#'\"/\\<-:()"};
constexpr const char* default_rows[3] = {
    "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", " \n0123456789.,!?_#'\"/\\-:()"};

void build_alphabet_table()
{
    alphabet_table.built = true;
    const uint32_t custom = story_header.alphabet;
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < alphabet_row_length; ++i) {
            char c;
            if (custom != 0)
                c = static_cast<char>(resident_byte(custom + alphabet_row_length * row + i));
            else if (story_header.version == 1)
                c = default_rows_v1[row][i];
            else
                c = default_rows[row][i];
            if (inform_syntax && c == '"')
                c = '~';
            alphabet_table.rows[row][i] = c;
        }
    }
    for (int row = 0; row < 3; ++row) {
        for (int z = 0; z < 32; ++z) {
            const int i = z - 6;
            const bool special = z < 6 || (row == 2 && i == 0) || (row == 2 && i == 1 && story_header.version >= 2);
            alphabet_table.plain[row][z] =
                special ? int16_t{-1} : static_cast<int16_t>(static_cast<unsigned char>(alphabet_table.rows[row][i]));
        }
    }
}

// Decoded characters reach the formatter a run at a time rather than one call each.
// Only plain characters and line feeds wait here; anything the formatter treats
// specially (character 0, the extra characters with their table look-up) goes out at
// once, after what waits.
struct PendingRun {
    char text[128];
    size_t length = 0;
};

PendingRun pending_run;

void flush_run()
{
    if (pending_run.length == 0)
        return;
    pending_run.text[pending_run.length] = '\0';
    pending_run.length = 0;
    print_formatted("%s", pending_run.text);
}

void put_decoded(int c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte <= 0x7E) || byte == '\n') {
        pending_run.text[pending_run.length++] = static_cast<char>(byte);
        if (pending_run.length + 1 == sizeof pending_run.text)
            flush_run();
        return;
    }
    flush_run();
    print_formatted("%c", c);
}

// A read at the end of the story can fail (and end the program): what was decoded
// before it must have reached the formatter by then.
void flush_before_read(uint32_t address)
{
    if (uint64_t{address} + 2 > story.story_size)
        flush_run();
}

void spend(int* budget)
{
    if (budget != nullptr)
        --*budget;
}

void print_newline()
{
    put_decoded(inform_syntax ? '^' : '\n');
}

// Inside an abbreviation, budget holds the characters its expansion may still print;
// nullptr for the string itself, which has no limit.
int decode_at_depth(uint32_t& address, int depth, int* budget, uint32_t max_words = 0)
{
    if (!alphabet_table.built)
        build_alphabet_table();
    const int version = story_header.version;
    int current = 0;
    int locked = 0;
    int pending_bank = 0;     // 1 to 3 while an abbreviation code waits for its entry
    int escape_stage = 0;     // 1 after the escape code, 2 after the high half
    int escape_high = 0;
    int count = 0;

    for (uint32_t words = 1;; ++words) {
        flush_before_read(address);
        uint16_t word = fetch_word(address);
        for (int shift = 10; shift >= 0; shift -= 5) {
            if (budget != nullptr && *budget <= 0)
                return count;
            int z = (word >> shift) & 0x1F;
            if ((pending_bank | escape_stage) == 0) {
                const int c = alphabet_table.plain[current][z];
                if (c >= 0) {
                    put_decoded(c);
                    ++count;
                    spend(budget);
                    current = locked;
                    continue;
                }
            }
            if (pending_bank != 0) {
                int entry = 32 * (pending_bank - 1) + z;
                pending_bank = 0;
                if (depth < max_abbreviation_depth && max_words == 0) {
                    flush_before_read(story_header.abbreviations + 2u * entry);
                    uint32_t string = 2u * resident_word(story_header.abbreviations + 2u * entry);
                    int own_budget = max_abbreviation_characters;
                    count += decode_at_depth(string, depth + 1, budget != nullptr ? budget : &own_budget);
                }
                current = locked;
            } else if (escape_stage == 1) {
                escape_high = z;
                escape_stage = 2;
            } else if (escape_stage == 2) {
                escape_stage = 0;
                put_decoded(escape_high * 32 + z);
                ++count;
                spend(budget);
            } else if (z >= 6) {
                int i = z - 6;
                if (current == 2 && i == 0) {
                    escape_stage = 1;
                } else if (current == 2 && i == 1 && version >= 2) {
                    print_newline();
                    spend(budget);
                } else {
                    put_decoded(alphabet_table.rows[current][i]);
                    ++count;
                    spend(budget);
                }
                current = locked;
            } else if (z == 0) {
                put_decoded(' ');
                ++count;
                spend(budget);
            } else if (version <= 2) {
                if (z == 1 && version == 1) {
                    print_newline();
                    ++count;
                    spend(budget);
                } else if (z == 1) {
                    pending_bank = 1;
                } else if (z <= 3) {
                    current = (z + locked + 2) % 3;
                } else {
                    locked = (z + locked) % 3;
                    current = locked;
                }
            } else if (z <= 3) {
                pending_bank = z;
            } else {
                current = z - 3;
                locked = 0;
            }
        }
        if ((word & 0x8000) || words == max_words)
            return count;
    }
}

} // namespace

int decode_zstring(uint32_t& address)
{
    const int count = decode_at_depth(address, 0, nullptr);
    flush_run();
    return count;
}

int decode_dictionary_word(uint32_t& address, uint32_t text_bytes)
{
    const int count = decode_at_depth(address, 0, nullptr, text_bytes / 2);
    flush_run();
    return count;
}

void reset_alphabet_table()
{
    alphabet_table = AlphabetTable{};
    pending_run = PendingRun{};
}
