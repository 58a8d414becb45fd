#include "text_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "output_formatter.h"
#include "story_file.h"

namespace {

constexpr int alphabet_row_length = 26;

struct AlphabetTable {
    bool built = false;
    std::array<std::array<char, alphabet_row_length>, 3> rows{};
    // For each alphabet and Z-character, when nothing is pending: what it does as one
    // step, abbreviation_bank for the code of an abbreviation bank, or -1 for the rare
    // codes the general path takes (the escape, the line feed of the third alphabet,
    // the shifts of versions 1 and 2, a character the formatter treats specially). The
    // common codes (characters, the space, the shifts of later versions) then cost no
    // unpredictable branch.
    // Indexed by 32 times the alphabet plus the Z-character.
    std::array<int32_t, 3 * 32> steps{};
};

// A step: the character (the low byte), whether it prints it, and 32 times the alphabet
// that follows (3 for the locked one).
constexpr int step_prints_shift = 8;
constexpr int step_next_shift = 16;
constexpr int step_next_locked = 3 * 32;
// Not a step: the code of an abbreviation bank, which waits for the entry.
constexpr int32_t abbreviation_bank = -2;

constexpr int32_t make_step(unsigned char c, bool prints, int next)
{
    return c | (prints ? 1 : 0) << step_prints_shift | 32 * next << step_next_shift;
}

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
            int32_t step = -1;
            if ((z == 1 && story_header.version == 2) || (z >= 1 && z <= 3 && story_header.version >= 3)) {
                step = abbreviation_bank;
            } else if (z == 0) {
                // A space leaves a one-character shift waiting.
                step = make_step(' ', true, row);
            } else if ((z == 4 || z == 5) && story_header.version >= 3) {
                step = make_step(0, false, z - 3);
            } else if (z >= 6 && !(row == 2 && i == 0) && !(row == 2 && i == 1 && story_header.version >= 2)) {
                const unsigned char c = static_cast<unsigned char>(alphabet_table.rows[row][i]);
                // Those the pending run takes as they are.
                if ((c >= 0x20 && c <= 0x7E) || c == '\n')
                    step = make_step(c, true, 3);
            }
            alphabet_table.steps[static_cast<size_t>(32 * row + z)] = step;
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

// Room for one more character, which take_code writes whether it prints or not: the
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
    print_formatted("%c", c);
}

template <bool limited>
void spend(int* budget)
{
    if constexpr (limited)
        --*budget;
}

void print_newline()
{
    put_decoded(inform_syntax ? '^' : '\n');
}

// Where a string's decoding stands between two Z-characters.
struct DecodeState {
    int current = 0;
    int locked = 0;
    int pending_bank = 0;     // 1 to 3 while an abbreviation code waits for its entry
    int escape_stage = 0;     // 1 after the escape code, 2 after the high half
    int escape_high = 0;
    int count = 0;
};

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

// The Z-character after an abbreviation bank's code: the entry. Returns the number of
// characters the expansion stands for.
template <bool limited>
__attribute__((noinline)) int take_abbreviation_entry(DecodeState& s, int z, int depth, int* budget,
                                                      uint32_t max_words)
{
    const int entry = 32 * (s.pending_bank - 1) + z;
    s.pending_bank = 0;
    if (depth >= max_abbreviation_depth || max_words != 0)
        return 0;
    uint32_t string = 2u * resident_word(story_header.abbreviations + 2u * entry);
    if constexpr (limited)
        return decode_at_depth<true>(string, depth + 1, budget);
    else
        return expand_abbreviation(static_cast<size_t>(entry), string);
}

// Every Z-character the step table leaves to the general path. Kept out of the loop
// over the string, so that the loop keeps its few variables in registers.
template <bool limited>
__attribute__((noinline)) void take_general_code(DecodeState& s, int z, int depth, int* budget,
                                                 uint32_t max_words)
{
    const int version = story_header.version;
    if (s.pending_bank != 0) {
        s.count += take_abbreviation_entry<limited>(s, z, depth, budget, max_words);
        s.current = s.locked;
    } else if (s.escape_stage == 1) {
        s.escape_high = z;
        s.escape_stage = 2;
    } else if (s.escape_stage == 2) {
        s.escape_stage = 0;
        put_decoded(s.escape_high * 32 + z);
        ++s.count;
        spend<limited>(budget);
    } else if (z >= 6) {
        int i = z - 6;
        if (s.current == 2 && i == 0) {
            s.escape_stage = 1;
        } else if (s.current == 2 && i == 1 && version >= 2) {
            print_newline();
            spend<limited>(budget);
        } else {
            put_decoded(alphabet_table.rows[s.current][i]);
            ++s.count;
            spend<limited>(budget);
        }
        s.current = s.locked;
    } else if (z == 0) {
        put_decoded(' ');
        ++s.count;
        spend<limited>(budget);
    } else if (version <= 2) {
        if (z == 1 && version == 1) {
            print_newline();
            ++s.count;
            spend<limited>(budget);
        } else if (z == 1) {
            s.pending_bank = 1;
        } else if (z <= 3) {
            s.current = (z + s.locked + 2) % 3;
        } else {
            s.locked = (z + s.locked) % 3;
            s.current = s.locked;
        }
    } else if (z <= 3) {
        s.pending_bank = z;
    } else {
        s.current = z - 3;
        s.locked = 0;
    }
}

// Inside an abbreviation (limited), budget holds the characters its expansion may still
// print; the string itself has no limit, and its loop no checks of one.
// The copies of the decoding state the loop over a string works on, handed over to the
// DecodeState around the calls that use it.
struct LoopState {
    int row = 0;         // 32 times the current alphabet
    int locked_row = 0;  // 32 times the locked one
    int count = 0;
    bool waiting = false;  // an abbreviation or escape code awaits its next Z-character
    size_t length = 0;     // of the pending run
};

// One Z-character; false once the budget is spent.
template <bool limited>
__attribute__((always_inline)) inline bool take_code(LoopState& l, DecodeState& s, int z, int depth, int* budget,
                                                     uint32_t max_words)
{
    if constexpr (limited) {
        if (*budget <= 0)
            return false;
    }
    if (!l.waiting) {
        const int32_t step = alphabet_table.steps[static_cast<size_t>(l.row + z)];
        if (step >= 0) {
            // Written whether it prints or not: the run always has room for one more
            // character.
            line_sink.text[l.length] = static_cast<char>(step);
            const int prints = (step >> step_prints_shift) & 1;
            l.length += static_cast<size_t>(prints);
            l.count += prints;
            if constexpr (limited)
                *budget -= prints;
            const int next = step >> step_next_shift;
            l.row = next < step_next_locked ? next : l.locked_row;
            if (l.length + 1 == sizeof line_sink.text) {
                line_sink.length = l.length;
                flush_run();
                l.length = 0;
            }
            return true;
        }
        if (step == abbreviation_bank) {
            s.pending_bank = z;
            l.waiting = true;
            return true;
        }
    } else if (s.pending_bank != 0) {
        // (An escape never waits at the same time.)
        line_sink.length = l.length;
        l.count += take_abbreviation_entry<limited>(s, z, depth, budget, max_words);
        l.length = line_sink.length;
        l.row = l.locked_row;
        l.waiting = false;
        return true;
    }
    line_sink.length = l.length;
    s.current = l.row / 32;
    s.locked = l.locked_row / 32;
    s.count = l.count;
    take_general_code<limited>(s, z, depth, budget, max_words);
    l.length = line_sink.length;
    l.row = 32 * s.current;
    l.locked_row = 32 * s.locked;
    l.count = s.count;
    l.waiting = (s.pending_bank | s.escape_stage) != 0;
    return true;
}

template <bool limited>
int decode_at_depth(uint32_t& address, int depth, int* budget, uint32_t max_words)
{
    if (!alphabet_table.built)
        build_alphabet_table();
    keep_room();
    DecodeState s;
    LoopState l;
    l.length = line_sink.length;
    for (uint32_t words = 1;; ++words) {
        // A read that fails takes in the sink (fatal, flush_output) with the characters
        // decoded before it.
        line_sink.length = l.length;
        const uint16_t word = fetch_word(address);
        if (!take_code<limited>(l, s, word >> 10 & 0x1F, depth, budget, max_words) ||
            !take_code<limited>(l, s, word >> 5 & 0x1F, depth, budget, max_words) ||
            !take_code<limited>(l, s, word & 0x1F, depth, budget, max_words) || (word & 0x8000) ||
            words == max_words) {
            line_sink.length = l.length;
            return l.count;
        }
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

void reset_alphabet_table()
{
    alphabet_table = AlphabetTable{};
    sink_flushes = 0;
    abbreviation_memo = {};
}
