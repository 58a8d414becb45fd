#include "text_decoder.h"

#include <array>
#include <cstring>

#include "output_formatter.h"
#include "story_file.h"

namespace {

constexpr int alphabet_row_length = 26;

// Where a string's decoding stands between two Z-characters: in one of the three
// alphabets, or waiting for the entry of an abbreviation code or for the halves of a
// 10-bit character; and which alphabet is locked (versions 1 and 2 lock another than
// the first). The state, phases times the locked alphabet plus the phase, picks the row
// of the story's table of codes.
enum Phase : uint8_t {
    in_alphabet_0,
    in_alphabet_1,
    in_alphabet_2,
    abbreviation_entry_1,  // the entry in bank 1 (2, 3) of abbreviations
    abbreviation_entry_2,
    abbreviation_entry_3,
    escape_high,
    escape_low,
    phases,
};

constexpr uint8_t state_of(unsigned locked, unsigned phase)
{
    return static_cast<uint8_t>(phases * locked + phase);
}

// Where a code that returns to the locked alphabet goes from state.
constexpr uint8_t back_to_locked(unsigned state)
{
    return state_of(state / phases, state / phases);
}

// What a Z-character does in one state: the rules of the story's version, read once per
// story into a table (build_code_table), so that the decoding loop is one test of the
// action and, for every code but a few, one step without any other branch. The table
// also keeps what abbreviations printed (expand_abbreviation).
enum class ZAction : uint8_t {
    step,          // prints a character the sink takes, or nothing (a shift, a lock, the first
                   // code of an abbreviation or escape), then goes to a state
    known_abbreviation,  // an entry whose expansion a string printed before: a step that prints it
    character,     // prints a character the sink does not take, then back to the locked alphabet
    abbreviation,  // the Z-character is the entry in the bank of the state
    escape_high,   // the Z-character is the high half of a 10-bit character
    escape_low,    // and the low half
};

constexpr size_t step_text = 16;

struct alignas(32) ZCode {
    // Of a step: copied whole to the sink whether it prints or not (what lies past the
    // sink's length is never read); of a character: the first.
    char text[step_text] = {};
    ZAction action = ZAction::step;
    // A step: how many of its characters it prints, how many story characters they count
    // for, and the state that follows.
    uint8_t prints = 0;
    uint8_t counts = 0;
    uint8_t next = 0;
};

struct CodeTable {
    std::array<ZCode, 3 * phases * 32> codes{};  // by 32 times the state plus the Z-character
    uint32_t story_load = 0;  // the story.loads it was built for; 0 for none
};

CodeTable code_table;

constexpr const char* default_rows_v1[3] = {
    "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", " 0123456789.,!?_#'\"/\\<-:()"};
constexpr const char* default_rows[3] = {
    "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", " \n0123456789.,!?_#'\"/\\-:()"};

char alphabet_char(int row, int i)
{
    char c;
    if (story_header.alphabet != 0)
        c = static_cast<char>(resident_byte(story_header.alphabet + alphabet_row_length * row + i));
    else if (story_header.version == 1)
        c = default_rows_v1[row][i];
    else
        c = default_rows[row][i];
    return inform_syntax && c == '"' ? '~' : c;
}

bool sink_takes(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte <= 0x7E) || byte == '\n';
}

constexpr ZCode step_to(uint8_t next, char character = 0, uint8_t prints = 0, uint8_t counts = 0)
{
    return {{character}, ZAction::step, prints, counts, next};
}

constexpr ZCode other(ZAction action, char character = 0)
{
    return {{character}, action};
}

// A code in one of the alphabets, with the alphabet locked.
ZCode code_of(int version, unsigned locked, unsigned alphabet, unsigned z)
{
    const uint8_t here = state_of(locked, alphabet);
    const uint8_t back = state_of(locked, locked);
    const char new_line = inform_syntax ? '^' : '\n';
    if (z == 0)  // a one-character shift stays waiting
        return step_to(here, ' ', 1, 1);
    if (z <= 5) {
        if (version >= 3)
            return step_to(state_of(locked, z <= 3 ? abbreviation_entry_1 + z - 1 : z - 3));
        if (z == 1)
            return version == 1 ? step_to(here, new_line, 1, 1) : step_to(state_of(locked, abbreviation_entry_1));
        // Versions 1 and 2: a shift for one character (2, 3) or a new locked alphabet
        // (4, 5), counted from the locked one.
        if (z <= 3)
            return step_to(state_of(locked, (z + locked + 2) % 3));
        return step_to(state_of((z + locked) % 3, (z + locked) % 3));
    }
    const unsigned i = z - 6;
    if (alphabet == 2 && i == 0)
        return step_to(state_of(locked, escape_high));
    if (alphabet == 2 && i == 1 && version >= 2)
        return step_to(back, new_line, 1, 0);
    const char c = alphabet_char(static_cast<int>(alphabet), static_cast<int>(i));
    if (!sink_takes(c))
        return other(ZAction::character, c);
    return step_to(back, c, 1, 1);
}

void build_code_table()
{
    code_table.story_load = story.loads;
    for (unsigned locked = 0; locked < 3; ++locked) {
        for (unsigned z = 0; z < 32; ++z) {
            ZCode* codes = &code_table.codes[32 * state_of(locked, 0) + z];
            for (unsigned alphabet = 0; alphabet < 3; ++alphabet)
                codes[32 * alphabet] = code_of(story_header.version, locked, alphabet, z);
            for (unsigned bank = 0; bank < 3; ++bank)
                codes[32 * (abbreviation_entry_1 + bank)] = other(ZAction::abbreviation);
            codes[32 * escape_high] = other(ZAction::escape_high);
            codes[32 * escape_low] = other(ZAction::escape_low);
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

// The sink has room for the rest of a word's steps (each writes its whole text) when a
// word starts, and again after every code that is not a step: the steps themselves
// check for none.
constexpr size_t word_room = 3 * step_text;

void keep_room(size_t count = word_room)
{
    if (!line_sink.fits(count))
        flush_run();
}

// A character the sink does not take.
void put_special(int c)
{
    flush_run();
    sink_special_char(c);
}

void put_decoded(int c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    if (!sink_takes(static_cast<char>(byte))) {
        put_special(byte);
        return;
    }
    *line_sink.end++ = static_cast<char>(byte);
}

template <bool limited>
int decode_at_depth(uint32_t& address, int depth, int* budget, uint32_t max_words = 0);

// An abbreviation code of the string itself: the expansion starts with the full budget,
// so what it prints depends on the story alone, and it becomes the memo of what the
// abbreviation prints, for the next string that uses it (Infocom's stories use a few
// dozen abbreviations tens of thousands of times): a step of the code table. Only an
// expansion of plain characters alone, that the sink took whole, and no longer than a
// step's text is kept, so that the step reaches the formatter exactly as the decoding
// would have; real abbreviations are a few letters long, and a longer one is decoded
// each time.
int expand_abbreviation(unsigned entry, uint32_t string)
{
    LineSink& sink = line_sink;
    // Anything that reached the formatter other than through the sink flushed it.
    const unsigned flushes = sink_flushes;
    const char* const start = sink.end;
    int own_budget = max_abbreviation_characters;
    const int count = decode_at_depth<true>(string, 1, &own_budget);
    const size_t length = static_cast<size_t>(sink.end - start);
    if (sink_flushes == flushes && length <= step_text) {
        for (unsigned locked = 0; locked < 3; ++locked) {
            ZCode& memo = code_table.codes[32 * state_of(locked, abbreviation_entry_1) + entry];
            memo = step_to(state_of(locked, locked), 0, static_cast<uint8_t>(length), static_cast<uint8_t>(count));
            memo.action = ZAction::known_abbreviation;
            std::memcpy(memo.text, start, length);
        }
    }
    return count;
}

struct Decoding {
    unsigned state = state_of(0, in_alphabet_0);
    unsigned pending = 0;  // the high half of an escape
    int count = 0;         // the story characters printed so far
};

// Inside an abbreviation (limited), budget holds the characters its expansion may still
// print; the string itself has no limit, and its loop no checks of one. A dictionary
// word is decoded as limited too, with a budget it never spends: the steps of known
// abbreviations are for strings alone.
struct Limits {
    int depth;
    int* budget;
    uint32_t max_words;  // a dictionary word's words; 0 for a string
};

template <bool limited>
void print_counted(Decoding& d, int c, const Limits& limits)
{
    put_decoded(c);
    ++d.count;
    if constexpr (limited)
        --*limits.budget;
}

// The Z-character after an abbreviation bank's code: the entry. In an expansion nested
// too deep, and in a dictionary word, it prints nothing.
template <bool limited>
void take_abbreviation_entry(Decoding& d, unsigned z, const Limits& limits)
{
    const unsigned entry = 32 * (d.state % phases - abbreviation_entry_1) + z;
    if (limits.depth >= max_abbreviation_depth || limits.max_words != 0)
        return;
    uint32_t string = 2u * resident_word(story_header.abbreviations + 2u * entry);
    if constexpr (limited)
        d.count += decode_at_depth<true>(string, limits.depth + 1, limits.budget);
    else
        d.count += expand_abbreviation(entry, string);
}

// Every code that is not a step, on the decoding as it stands; returns the decoding
// after it. Kept out of the loop over the string, and taking and giving the decoding by
// value, so that the loop keeps its few variables in registers.
template <bool limited>
__attribute__((noinline)) Decoding take_other_code(Decoding d, const ZCode& code, unsigned z, const Limits& limits)
{
    switch (code.action) {
    case ZAction::step:
        break;
    case ZAction::character:
        put_special(static_cast<unsigned char>(code.text[0]));
        ++d.count;
        if constexpr (limited)
            --*limits.budget;
        d.state = back_to_locked(d.state);
        break;
    case ZAction::known_abbreviation:
    case ZAction::abbreviation:
        take_abbreviation_entry<limited>(d, z, limits);
        d.state = back_to_locked(d.state);
        break;
    case ZAction::escape_high:
        d.pending = z;
        d.state = state_of(d.state / phases, escape_low);
        break;
    case ZAction::escape_low:
        print_counted<limited>(d, static_cast<int>(d.pending * 32 + z), limits);
        d.state = back_to_locked(d.state);
        break;
    }
    keep_room();
    return d;
}

// The three Z-characters of a word, by the rules of the story's version; false once the
// budget is spent. Steps are written at p, the sink's end, which is stored only around
// the codes that are not steps and at the end of the word: a step's characters could
// otherwise be taken to change the sink's end, to be read again for the next.
template <bool limited>
[[gnu::always_inline]] inline bool take_word(Decoding& d, uint16_t word, const Limits& limits)
{
    LineSink& sink = line_sink;
    char* p = sink.end;
    for (int shift = 10; shift >= 0; shift -= 5) {
        const size_t z = word >> shift & 0x1Fu;
        if constexpr (limited) {
            if (*limits.budget <= 0) {
                sink.end = p;
                return false;
            }
        }
        const ZCode& code = code_table.codes[32 * size_t{d.state} + z];
        if (code.action == ZAction::step || (!limited && code.action == ZAction::known_abbreviation)) [[likely]] {
            // Written whether it prints or not: the sink has room for the rest of the word.
            __builtin_memcpy(p, code.text, step_text);
            p += code.prints;
            d.count += code.counts;
            if constexpr (limited)
                *limits.budget -= code.prints;
            d.state = code.next;
        } else {
            sink.end = p;
            d = take_other_code<limited>(d, code, z, limits);
            p = sink.end;
        }
    }
    sink.end = p;
    return true;
}

// A string's words are read in place from the span of bytes that holds them, which is
// taken again where the string leaves it (or an abbreviation's expansion read a page);
// a word the span cannot give goes through fetch_word.
[[gnu::always_inline]] inline uint16_t read_word(StorySpan& span, uint32_t& address)
{
    const uint32_t offset = address - span.first;
    if (offset < span.length && offset + 1 < span.length && span.page_reads == story.page_reads) [[likely]] {
        address += 2;
        return static_cast<uint16_t>(span.bytes[offset] << 8 | span.bytes[offset + 1]);
    }
    span = story_span(address);
    return fetch_word(address);
}

template <bool limited>
int decode_at_depth(uint32_t& address, int depth, int* budget, uint32_t max_words)
{
    if (code_table.story_load != story.loads) {
        // What abbreviations printed belongs to the story before.
        build_code_table();
    }
    const Limits limits{depth, budget, max_words};
    Decoding d;
    StorySpan span;
    // A read that fails ends the program through fatal(), whose flush_output takes in the
    // sink with the characters decoded before it.
    for (uint32_t words = 1;; ++words) {
        keep_room();
        const uint16_t word = read_word(span, address);
        if (!take_word<limited>(d, word, limits) || (word & 0x8000) || words == max_words)
            return d.count;
    }
}

} // namespace

// What a string leaves in the sink goes to the formatter with the rest of its line.
int decode_zstring(uint32_t& address)
{
    return decode_at_depth<false>(address, 0, nullptr);
}

int decode_dictionary_word(uint32_t& address, uint32_t text_bytes)
{
    int budget = max_abbreviation_characters;
    return decode_at_depth<true>(address, 0, &budget, text_bytes / 2);
}
