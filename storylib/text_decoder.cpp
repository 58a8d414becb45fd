#include "text_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "output_formatter.h"
#include "story_file.h"

namespace {

constexpr int alphabet_row_length = 26;

// What a Z-character does when nothing waits for it, in one alphabet: the rules of the
// story's version, read once per story into a table (build_alphabet_table), so that the
// decoding loop is one switch over these.
enum class ZAction : uint8_t {
    character,          // prints the alphabet's character, then back to the locked alphabet
    space,              // prints a space; a one-character shift stays waiting
    counted_new_line,   // version 1's code 1: a new line, counted as a character
    new_line,           // the third alphabet's second character from version 2: not counted
    escape,             // the next two codes are a 10-bit character
    abbreviation_bank,  // the next code is the entry in this bank of abbreviations
    shift,              // versions 3 on: the next character from another alphabet
    old_shift,          // versions 1 and 2: the same, counted from the locked alphabet
    old_lock,           // versions 1 and 2: the locked alphabet changes
};

struct ZCode {
    ZAction action;
    char character;  // of a character
    uint8_t value;   // the bank of an abbreviation code, the alphabet of a shift
    // The common codes, a plain character, the space and the shift of versions 3 on, as
    // one step with no unpredictable branch: the character written to the sink (kept
    // only when it prints), whether it prints, and the alphabet that follows (3: the
    // locked one). Derived from the three fields above.
    bool plain_step = false;
    bool prints = false;
    uint8_t next = 0;
};

struct AlphabetTable {
    uint32_t story_load = 0;  // the story.loads it was built for; 0 for none
    std::array<std::array<char, alphabet_row_length>, 3> rows{};
    std::array<ZCode, 3 * 32> codes{};  // by 32 times the alphabet plus the Z-character
};

AlphabetTable alphabet_table;

constexpr const char* default_rows_v1[3] = {
    "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", " 0123456789.,!?_#'\"/\\<-:()"};
constexpr const char* default_rows[3] = {
    "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", " \n0123456789.,!?_#'\"/\\-:()"};

ZCode code_of(int version, int alphabet, int z)
{
    if (z == 0)
        return {ZAction::space, ' ', 0};
    if (z <= 5) {
        if (version >= 3)
            return z <= 3 ? ZCode{ZAction::abbreviation_bank, 0, static_cast<uint8_t>(z)}
                          : ZCode{ZAction::shift, 0, static_cast<uint8_t>(z - 3)};
        if (z == 1)
            return version == 1 ? ZCode{ZAction::counted_new_line, 0, 0} : ZCode{ZAction::abbreviation_bank, 0, 1};
        return {z <= 3 ? ZAction::old_shift : ZAction::old_lock, 0, 0};
    }
    const int i = z - 6;
    if (alphabet == 2 && i == 0)
        return {ZAction::escape, 0, 0};
    if (alphabet == 2 && i == 1 && version >= 2)
        return {ZAction::new_line, 0, 0};
    return {ZAction::character, alphabet_table.rows[alphabet][i], 0};
}

void build_alphabet_table()
{
    alphabet_table.story_load = story.loads;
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
            ZCode code = code_of(story_header.version, row, z);
            const unsigned char c = static_cast<unsigned char>(code.character);
            const bool plain = (c >= 0x20 && c <= 0x7E) || c == '\n';
            if ((code.action == ZAction::character && plain) || code.action == ZAction::space) {
                code.plain_step = true;
                code.prints = true;
                code.next = code.action == ZAction::space ? static_cast<uint8_t>(row) : 3;
            } else if (code.action == ZAction::shift) {
                code.plain_step = true;
                code.next = code.value;
            }
            alphabet_table.codes[static_cast<size_t>(32 * row + z)] = code;
        }
    }
}

// Decoded characters go into the formatter's line sink, with the listing's pieces around
// them; the sink holds only plain characters and line feeds, so anything the formatter
// treats specially (character 0, the extra characters with their table look-up) goes
// out at once, after what waits. The flushes are counted for the abbreviation memo.
unsigned sink_flushes = 0;

void flush_run()
{
    ++sink_flushes;
    drain_line_sink();
}

// Room for one more character, which take_zchar writes whether it prints or not: the
// sink never stays full while a string is decoded.
void keep_room()
{
    if (line_sink.length + 1 >= sizeof line_sink.text)
        flush_run();
}

// c is one the sink takes.
void queue_decoded(char c)
{
    line_sink.text[line_sink.length++] = c;
    keep_room();
}

void put_decoded(int c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte <= 0x7E) || byte == '\n') {
        queue_decoded(static_cast<char>(byte));
        return;
    }
    flush_run();
    sink_special_char(byte);
}

void print_newline()
{
    put_decoded(inform_syntax ? '^' : '\n');
}

template <bool limited>
int decode_at_depth(uint32_t& address, int depth, int* budget, uint32_t max_words = 0);

// What each abbreviation printed when a string used it, for the next string that does:
// Infocom's stories use a few dozen abbreviations tens of thousands of times. Only an
// expansion of plain characters alone is kept, that the sink took whole, so that the
// replay reaches the formatter exactly as the decoding would have.
struct AbbreviationMemo {
    bool known = false;
    int count = 0;
    std::string text;
};

std::array<AbbreviationMemo, 96> abbreviation_memo;

// Appends to the sink as queue_decoded would, character by character.
void queue_text(const char* text, size_t length)
{
    while (length > 0) {
        const size_t take = std::min(length, sizeof line_sink.text - 1 - line_sink.length);
        std::memcpy(line_sink.text + line_sink.length, text, take);
        line_sink.length += take;
        text += take;
        length -= take;
        keep_room();
    }
}

// An abbreviation code of the string itself: the expansion starts with the full budget,
// so what it prints depends on the story alone.
int expand_abbreviation(size_t entry, uint32_t string)
{
    AbbreviationMemo& memo = abbreviation_memo[entry];
    if (memo.known) {
        queue_text(memo.text.data(), memo.text.size());
        return memo.count;
    }
    // Anything that reached the formatter other than through the sink flushed it.
    const unsigned flushes = sink_flushes;
    const size_t start = line_sink.length;
    int own_budget = max_abbreviation_characters;
    const int count = decode_at_depth<true>(string, 1, &own_budget);
    if (sink_flushes == flushes) {
        memo.known = true;
        memo.count = count;
        memo.text.assign(line_sink.text + start, line_sink.length - start);
    }
    return count;
}

// Where a string's decoding stands between two Z-characters.
enum class Waiting : uint8_t {
    nothing,
    abbreviation_entry,
    escape_high,
    escape_low,
};

struct Decoding {
    int alphabet = 0;
    int locked = 0;  // versions 1 and 2 only; 0 from version 3 on
    Waiting waiting = Waiting::nothing;
    int pending = 0;  // the bank of an abbreviation code, or the high half of an escape
    int count = 0;    // the story characters printed so far
};

// Inside an abbreviation (limited), budget holds the characters its expansion may still
// print; the string itself has no limit, and its loop no checks of one.
struct Limits {
    int depth;
    int* budget;
    uint32_t max_words;  // a dictionary word's words; 0 for a string
};

template <bool limited>
void spend(const Limits& limits)
{
    if constexpr (limited)
        --*limits.budget;
}

template <bool limited>
void print_counted(Decoding& d, int c, const Limits& limits)
{
    put_decoded(c);
    ++d.count;
    spend<limited>(limits);
}

// The Z-character after an abbreviation bank's code: the entry. Kept out of the loop
// over the string, so that the loop keeps its few variables in registers.
template <bool limited>
__attribute__((noinline)) void take_abbreviation_entry(Decoding& d, int z, const Limits& limits)
{
    const int entry = 32 * (d.pending - 1) + z;
    if (limits.depth >= max_abbreviation_depth || limits.max_words != 0)
        return;
    uint32_t string = 2u * resident_word(story_header.abbreviations + 2u * entry);
    if constexpr (limited)
        d.count += decode_at_depth<true>(string, limits.depth + 1, limits.budget);
    else
        d.count += expand_abbreviation(static_cast<size_t>(entry), string);
}

template <bool limited>
__attribute__((noinline)) void take_other_zchar(Decoding& d, int z, const Limits& limits);

// One Z-character, by the rules of the story's version; false once the budget is spent.
template <bool limited>
[[gnu::always_inline]] inline bool take_zchar(Decoding& d, int z, const Limits& limits)
{
    if constexpr (limited) {
        if (*limits.budget <= 0)
            return false;
    }
    const ZCode& code = alphabet_table.codes[static_cast<size_t>(32 * d.alphabet + z)];
    if (d.waiting == Waiting::nothing && code.plain_step) {
        // Written whether it prints or not: the sink always has room for one more.
        LineSink& sink = line_sink;
        sink.text[sink.length] = code.character;
        sink.length += code.prints;
        d.count += code.prints;
        if constexpr (limited)
            *limits.budget -= code.prints;
        d.alphabet = code.next < 3 ? code.next : d.locked;
        if (sink.length + 1 == sizeof sink.text)
            flush_run();
        return true;
    }
    take_other_zchar<limited>(d, z, limits);
    return true;
}

// Every Z-character that is not one plain step.
template <bool limited>
void take_other_zchar(Decoding& d, int z, const Limits& limits)
{
    switch (d.waiting) {
    case Waiting::nothing:
        break;
    case Waiting::abbreviation_entry:
        d.waiting = Waiting::nothing;
        take_abbreviation_entry<limited>(d, z, limits);
        d.alphabet = d.locked;
        return;
    case Waiting::escape_high:
        d.pending = z;
        d.waiting = Waiting::escape_low;
        return;
    case Waiting::escape_low:
        d.waiting = Waiting::nothing;
        print_counted<limited>(d, d.pending * 32 + z, limits);
        return;
    }
    const ZCode& code = alphabet_table.codes[static_cast<size_t>(32 * d.alphabet + z)];
    switch (code.action) {
    case ZAction::character:
        print_counted<limited>(d, code.character, limits);
        d.alphabet = d.locked;
        break;
    case ZAction::space:
        print_counted<limited>(d, ' ', limits);
        break;
    case ZAction::counted_new_line:
        print_newline();
        ++d.count;
        spend<limited>(limits);
        break;
    case ZAction::new_line:
        print_newline();
        spend<limited>(limits);
        d.alphabet = d.locked;
        break;
    case ZAction::escape:
        d.waiting = Waiting::escape_high;
        d.alphabet = d.locked;
        break;
    case ZAction::abbreviation_bank:
        d.waiting = Waiting::abbreviation_entry;
        d.pending = code.value;
        break;
    case ZAction::shift:
        d.alphabet = code.value;
        break;
    case ZAction::old_shift:
        d.alphabet = (z + d.locked + 2) % 3;
        break;
    case ZAction::old_lock:
        d.locked = (z + d.locked) % 3;
        d.alphabet = d.locked;
        break;
    }
}

template <bool limited>
int decode_at_depth(uint32_t& address, int depth, int* budget, uint32_t max_words)
{
    if (alphabet_table.story_load != story.loads) {
        build_alphabet_table();
        // What abbreviations printed belongs to the story before.
        abbreviation_memo = {};
    }
    keep_room();
    const Limits limits{depth, budget, max_words};
    Decoding d;
    // A read that fails ends the program through fatal(), whose flush_output takes in the
    // sink with the characters decoded before it.
    for (uint32_t words = 1;; ++words) {
        const uint16_t word = fetch_word(address);
        if (!take_zchar<limited>(d, word >> 10 & 0x1F, limits) || !take_zchar<limited>(d, word >> 5 & 0x1F, limits) ||
            !take_zchar<limited>(d, word & 0x1F, limits) || (word & 0x8000) || words == max_words)
            return d.count;
    }
}

} // namespace

int decode_zstring(uint32_t& address)
{
    const int count = decode_at_depth<false>(address, 0, nullptr);
    flush_run();
    return count;
}

int decode_dictionary_word(uint32_t& address, uint32_t text_bytes)
{
    const int count = decode_at_depth<false>(address, 0, nullptr, text_bytes / 2);
    flush_run();
    return count;
}
