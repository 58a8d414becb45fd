#include "output_formatter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "print_format.h"
#include "fatal.h"
#include "story_file.h"

OutputFormatter formatter;
bool inform_syntax = false;
LineSink line_sink;

namespace {

constexpr int first_extra_char = 155;
constexpr int last_extra_char = 251;
constexpr int last_named_extra_char = 223;

struct ExtraCharName {
    const char* plain;
    const char* inform;
};

// ZSCII 155 to 223.
constexpr ExtraCharName extra_char_names[] = {
    {"ae", "ae"}, {"oe", "oe"}, {"ue", "ue"}, {"Ae", "AE"}, {"Oe", "OE"}, {"Ue", "UE"},
    {"ss", "ss"}, {">>", ">>"}, {"<<", "<<"},
    {"e", ":e"}, {"i", ":i"}, {"y", ":y"}, {"E", ":E"}, {"I", ":I"},
    {"a", "'a"}, {"e", "'e"}, {"i", "'i"}, {"o", "'o"}, {"u", "'u"}, {"y", "'y"},
    {"A", "'A"}, {"E", "'E"}, {"I", "'I"}, {"O", "'O"}, {"U", "'U"}, {"Y", "'Y"},
    {"a", "`a"}, {"e", "`e"}, {"i", "`i"}, {"o", "`o"}, {"u", "`u"},
    {"A", "`A"}, {"E", "`E"}, {"I", "`I"}, {"O", "`O"}, {"U", "`U"},
    {"a", "^a"}, {"e", "^e"}, {"i", "^i"}, {"o", "^o"}, {"u", "^u"},
    {"A", "^A"}, {"E", "^E"}, {"I", "^I"}, {"O", "^O"}, {"U", "^U"},
    {"a", "oa"}, {"A", "oA"},
    {"o", "\\o"}, {"O", "\\O"},
    {"a", "~a"}, {"n", "~n"}, {"o", "~o"}, {"A", "~A"}, {"N", "~N"}, {"O", "~O"},
    {"ae", "ae"}, {"AE", "AE"}, {"c", "cc"}, {"C", "cC"}, {"th", "th"}, {"th", "et"},
    {"Th", "Th"}, {"Th", "Et"}, {"L", "LL"}, {"oe", "oe"}, {"OE", "OE"}, {"!", "!!"},
    {"?", "??"},
};
static_assert(std::size(extra_char_names) == last_named_extra_char - first_extra_char + 1);

struct UnicodeTable {
    uint32_t story_load = 0;  // the story.loads it was read for; 0 for none
    std::array<uint16_t, last_extra_char - first_extra_char + 1> values{};
};

UnicodeTable unicode_table;

void load_unicode_table()
{
    unicode_table.story_load = story.loads;
    unicode_table.values.fill(0);
    uint32_t extension = story_header.header_extension;
    if (extension == 0 || resident_word(extension) <= 2)
        return;
    uint32_t table = resident_word(extension + 6);
    if (table == 0)
        return;
    uint32_t count = resident_byte(table);
    for (uint32_t i = 0; i < count && i < unicode_table.values.size(); ++i)
        unicode_table.values[i] = resident_word(table + 1 + 2 * i);
}

// A listing is tens of thousands of lines: held, they go out 64 KB a write. The buffer
// holds them and the line under way (hold_output_lines makes room for both at once, and
// only a longer line doubles it): in the 16-bit build, where no block may pass 64 KB,
// they go out 16 KB a write, so that it stays within 32 KB.
#ifdef SMALL_MEMORY_MODEL
constexpr size_t held_output_bytes = 16384;
#else
constexpr size_t held_output_bytes = 65536;
#endif

// After a failed write nothing more goes to standard output: the failure is reported
// once, and the fatal path's own flush writes nothing.
void write_text(const char* text, size_t length)
{
    if (length > 0 && !formatter.output_failed && std::fwrite(text, 1, length, stdout) != length)
        fail_standard_output();
}

// The current line stays, alone at the start of the buffer.
void write_ended_lines()
{
    OutputFormatter& f = formatter;
    if (f.line_start == 0)
        return;
    write_text(f.buffer.get(), f.line_start);
    f.used -= f.line_start;
    std::memmove(f.buffer.get(), f.buffer.get() + f.line_start, f.used);
    f.line_start = 0;
}

size_t current_line_length()
{
    return formatter.used - formatter.line_start;
}

void grow_buffer(size_t count)
{
    OutputFormatter& f = formatter;
    const size_t size = std::max({f.used + count, 2 * f.buffer_size, size_t{256}});
    std::unique_ptr<char[]> larger(new char[size]);
    if (f.used > 0)
        std::memcpy(larger.get(), f.buffer.get(), f.used);
    f.buffer = std::move(larger);
    f.buffer_size = size;
}

// Room for count more bytes after those in use.
inline char* buffer_room(size_t count)
{
    OutputFormatter& f = formatter;
    if (f.buffer_size - f.used < count) [[unlikely]]
        grow_buffer(count);
    return f.buffer.get() + f.used;
}

void append_char(char c)
{
    *buffer_room(1) = c;
    ++formatter.used;
}

// Continuation lines are not indented when the indentation alone would not leave room
// for a character on the line.
int effective_indent()
{
    if (formatter.indent_column > formatter.display_width)
        return 0;
    return formatter.indent_column;
}

// Keeps length characters of the current line (what follows a break point has been
// taken out by the caller) and ends it.
void end_line(size_t length)
{
    OutputFormatter& f = formatter;
    f.used = f.line_start + length;
    append_char('\n');
    f.line_start = f.used;
    f.column = 1;
    if (f.line_start > f.hold_bytes)
        write_ended_lines();
}

// A line feed in the text: the line ends where it is.
void end_line_at_feed()
{
    formatter.line_start_pending = true;
    end_line(current_line_length());
}

} // namespace

namespace {

// The first of the eight characters of block (in memory order) whose stops bit is set.
size_t first_stop(uint64_t stops)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<size_t>(std::countr_zero(stops)) / 8;
    else
        return static_cast<size_t>(std::countl_zero(stops)) / 8;
}

// Sets the top bit of each byte outside 0x20 to 0x7E (a byte below 0x20 or above 0x7E
// sets it in one of the two tests); the lowest such bit is exact, whatever borrows and
// carries do above it.
uint64_t stops_in(uint64_t block)
{
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t tops = 0x8080808080808080u;
    return (((block - 0x20 * ones) & ~block) | ((block + 0x01 * ones) | block)) & tops;
}

// The number of characters 0x20 to 0x7E that text starts with (at most length), copied
// to out as they are scanned, eight at a time: out has room for length + 8, since a
// whole block is copied even where the run ends inside it.
size_t copy_plain_run(const char* text, size_t length, char* out)
{
    size_t end = 0;
    while (length - end >= 8) {
        uint64_t block;
        std::memcpy(&block, text + end, 8);
        std::memcpy(out + end, &block, 8);
        const uint64_t stops = stops_in(block);
        if (stops != 0)
            return end + first_stop(stops);
        end += 8;
    }
    if (end == length)
        return end;
    if (length >= 8) {
        // The rest as one block that ends at the end: it overlaps characters already
        // found plain, which raise no bit of their own nor a borrow or carry into those
        // above them.
        const size_t at = length - 8;
        uint64_t block;
        std::memcpy(&block, text + at, 8);
        std::memcpy(out + at, &block, 8);
        const uint64_t stops = stops_in(block);
        return stops != 0 ? at + first_stop(stops) : length;
    }
    // Fewer than eight: one unsigned comparison a character.
    while (end < length && static_cast<unsigned char>(text[end] - 0x20) < 0x5F) {
        out[end] = text[end];
        ++end;
    }
    return end;
}

} // namespace

namespace {

// The eight characters at text, the first in the lowest byte.
uint64_t load_block(const char* text)
{
    uint64_t block;
    std::memcpy(&block, text, 8);
    if constexpr (std::endian::native == std::endian::big)
        block = __builtin_bswap64(block);
    return block;
}

// The top bit of each byte of block that holds c, and of no other.
uint64_t bytes_of(char c, uint64_t block)
{
    constexpr uint64_t ones = 0x0101010101010101u;
    const uint64_t x = block ^ (static_cast<unsigned char>(c) * ones);
    // A byte of x is 0 exactly when neither its top bit is set nor a carry comes out of
    // its lower seven bits; no carry crosses from one byte into the next.
    return ~(((x & 0x7F * ones) + 0x7F * ones) | x) & 0x80 * ones;
}

// Just past the last c in text[from, to), or from when there is none, looked for eight
// characters at a time from the end: the eight characters at text must be readable,
// whatever from and to are.
size_t after_last(char c, const char* text, size_t from, size_t to)
{
    while (to > from) {
        const size_t at = to - std::min(to, size_t{8});
        // Only the characters from from to to count.
        const uint64_t inside = ~uint64_t{0} >> 8 * (at + 8 - to) & ~uint64_t{0} << 8 * (std::max(from, at) - at);
        const uint64_t found = bytes_of(c, load_block(text + at)) & inside;
        if (found != 0)
            return at + 8 - static_cast<size_t>(std::countl_zero(found)) / 8;
        to = at;
    }
    return from;
}

// Takes the lines at the start of the sink that its counted line feeds show to fit the
// display where they fall, the first after what the current line holds already: those
// need no break and go onto the lines as they are. That is all the sink holds when the
// line after the last counted line feed fits as well (a line feed not counted may come
// in it), or else the lines up to that line feed. Returns the number of characters
// taken.
size_t take_counted_lines(const LineSink& sink)
{
    OutputFormatter& f = formatter;
    const size_t length = sink.length();
    const size_t first_feed = static_cast<size_t>(sink.first_feed - sink.text);
    const size_t feeds_end = static_cast<size_t>(sink.feeds_end - sink.text);
    const size_t width = static_cast<size_t>(f.display_width);
    if (width == 0 || effective_indent() > 1 || f.column > f.display_width + 1 ||
        std::min(first_feed, length) > width + 1 - static_cast<size_t>(f.column))
        return 0;
    size_t taken = length;
    size_t line_begin = length;
    if (length - feeds_end <= width) {
        line_begin = after_last('\n', sink.text, feeds_end, length);
    } else {
        taken = feeds_end;
        line_begin = feeds_end;
    }
    std::memcpy(buffer_room(taken), sink.text, taken);
    const size_t start = f.used;
    f.used += taken;
    if (line_begin > 0) {
        f.line_start = start + line_begin;
        f.column = 1 + static_cast<int>(taken - line_begin);
    } else {
        f.column += static_cast<int>(taken);
    }
    f.line_start_pending = f.used == f.line_start;
    if (f.line_start > f.hold_bytes)
        write_ended_lines();
    return taken;
}

}  // namespace

void drain_whole_sink()
{
    LineSink& sink = line_sink;
    if (sink.message) {
        // A message is not the formatter's: the sink keeps what fits in its capacity, and
        // drops what a piece spelt past it.
        sink.end = std::min(sink.end, sink.limit);
        return;
    }
    // Nothing appends to the sink while the formatter prints, so the text stays in place.
    const size_t length = sink.length();
    const size_t taken = take_counted_lines(sink);
    clear_line_sink();
    if (taken < length)
        print_plain_text(sink.text + taken, length - taken);
}

namespace {

// While a message is made: what fits of the text goes into the sink as it is.
void keep_in_message(const char* text, size_t length)
{
    drain_whole_sink();
    LineSink& sink = line_sink;
    const size_t kept = std::min(static_cast<size_t>(sink.limit - sink.end), length);
    std::memcpy(sink.end, text, kept);
    sink.end += kept;
}

}  // namespace

void sink_long_text(const char* text, size_t length)
{
    if (line_sink.message) {
        keep_in_message(text, length);
        return;
    }
    drain_line_sink();
    if (length > LineSink::capacity) {
        print_plain_text(text, length);
        return;
    }
    std::memcpy(line_sink.text, text, length);
    line_sink.end = line_sink.text + length;
}

bool sink_special_char(int c)
{
    if (line_sink.message) {
        const char byte = static_cast<char>(c);
        keep_in_message(&byte, 1);
        return true;
    }
    drain_line_sink();
    if (formatter.display_width == 0) {
        // Without wrapping every character goes out as it is.
        write_ended_lines();
        if (!formatter.output_failed && std::putchar(c) == EOF)
            fail_standard_output();
        return true;
    }
    if (c == 0)
        return false;
    put_char(c);
    return true;
}

void print_text(const char* text, size_t length)
{
    if (line_sink.message) {
        keep_in_message(text, length);
        return;
    }
    drain_line_sink();
    if (formatter.display_width == 0) {
        // Without wrapping the text goes out unchanged, character 0 included.
        write_ended_lines();
        write_text(text, length);
        return;
    }
    // Runs of plain characters that fit on the line are appended whole, and a line feed
    // ends the line at once; everything else (tabs, extra characters, a full line, a
    // pending indentation) takes the character-by-character path.
    OutputFormatter& f = formatter;
    for (size_t i = 0; i < length;) {
        // A line start with no indentation to make is the same as the middle of a line.
        if (f.line_start_pending && f.column <= f.display_width && effective_indent() <= 1 &&
            static_cast<unsigned char>(text[i] - 0x20) < 0x5F)
            f.line_start_pending = false;
        // A line already past the width (after set_width) has no room at all.
        if (!f.line_start_pending && f.column <= f.display_width) {
            const size_t room = static_cast<size_t>(f.display_width + 1 - f.column);
            const size_t limit = length - i < room ? length : i + room;
            const size_t end = i + copy_plain_run(text + i, limit - i, buffer_room(limit - i + 8));
            if (end > i) {
                f.used += end - i;
                f.column += static_cast<int>(end - i);
                i = end;
                // Most runs end a line.
                if (i < length && text[i] == '\n') {
                    end_line_at_feed();
                    ++i;
                }
                continue;
            }
        }
        if (text[i] == '\0')
            break;
        if (text[i] == '\n') {
            // What put_char does with a line feed: the line ends where it is.
            end_line_at_feed();
            ++i;
            continue;
        }
        put_char(static_cast<unsigned char>(text[i]));
        ++i;
    }
}

namespace {

// What print_text does with a run of plain characters and no line feed: as much as the
// line has room for goes on it whole, and the character that finds it full breaks it.
void print_plain_run(const char* text, size_t run)
{
    OutputFormatter& f = formatter;
    for (;;) {
        // A line start with no indentation to make is the same as the middle of a line; a
        // line already past the width (after set_width) has no room at all.
        const bool indenting = f.line_start_pending && effective_indent() > 1;
        const size_t room =
            indenting || f.column > f.display_width ? 0 : static_cast<size_t>(f.display_width + 1 - f.column);
        const size_t take = std::min(room, run);
        if (take > 0) {
            f.line_start_pending = false;
            std::memcpy(buffer_room(take), text, take);
            f.used += take;
            f.column += static_cast<int>(take);
            text += take;
            run -= take;
        }
        if (run == 0)
            return;
        put_char(static_cast<unsigned char>(*text));
        ++text;
        --run;
    }
}

}  // namespace

void print_plain_text(const char* text, size_t length)
{
    drain_line_sink();
    if (formatter.display_width == 0) {
        print_text(text, length);
        return;
    }
    while (length > 0) {
        const void* feed = std::memchr(text, '\n', length);
        const size_t run = feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - text) : length;
        if (run > 0)
            print_plain_run(text, run);
        if (feed == nullptr)
            return;
        end_line_at_feed();
        text += run + 1;
        length -= run + 1;
    }
}

void print_plain_line(const char* text, size_t length)
{
    drain_line_sink();
    if (formatter.display_width == 0) {
        print_text(text, length);
        print_text("\n", 1);
        return;
    }
    if (length > 0)
        print_plain_run(text, length);
    end_line_at_feed();
}

namespace {

// Ends the current line at the space at break_point, which is dropped; what follows it
// starts the next line, after the indentation.
void break_line_at(size_t break_point)
{
    OutputFormatter& f = formatter;
    const size_t rest = current_line_length() - break_point - 1;
    const int indent = effective_indent();
    const size_t spaces = indent > 1 ? static_cast<size_t>(indent - 1) : 0;
    if (rest > 0 && spaces + rest <= static_cast<size_t>(f.display_width)) {
        // The rest (no space in it) fits the next line: it stays where it is, moved on by
        // the indentation.
        buffer_room(spaces);
        char* const line = f.buffer.get() + f.line_start;
        line[break_point] = '\n';
        if (spaces > 0) {
            std::memmove(line + break_point + 1 + spaces, line + break_point + 1, rest);
            std::memset(line + break_point + 1, ' ', spaces);
        }
        f.used += spaces;
        f.line_start += break_point + 1;
        f.column = 1 + static_cast<int>(spaces + rest);
        f.line_start_pending = false;
        if (f.line_start > f.hold_bytes)
            write_ended_lines();
        return;
    }
    // Otherwise the rest is put on the next line character by character, broken again
    // wherever it meets the width.
    const std::string moved(f.buffer.get() + f.line_start + break_point + 1, f.buffer.get() + f.used);
    end_line(break_point);
    for (char r : moved)
        put_char(static_cast<unsigned char>(r));
}

}  // namespace

void put_char(int c)
{
    drain_line_sink();
    if (c == '\v' || c == '\t')
        c = ' ';
    if (c >= first_extra_char && c <= last_extra_char) {
        print_extra_char(c);
        return;
    }
    OutputFormatter& f = formatter;
    if (f.column > f.display_width || c == '\n') {
        f.line_start_pending = true;
        if (c == ' ' || c == '\n') {
            end_line(current_line_length());
            return;
        }
        // The line breaks at its last space after the indentation, if it has one.
        const int indent = effective_indent();
        const size_t lowest = indent > 0 ? static_cast<size_t>(indent - 1) : 0;
        buffer_room(8);
        const size_t after_space = after_last(' ', f.buffer.get() + f.line_start, lowest, current_line_length());
        if (after_space > lowest)
            break_line_at(after_space - 1);
        else
            end_line(current_line_length());
    }
    if (f.line_start_pending) {
        // A line starts at column 1, and the indentation leaves room for a character.
        f.line_start_pending = false;
        const size_t spaces = static_cast<size_t>(std::max(effective_indent() - 1, 0));
        // No indentation sets nothing (a formatter that has printed nothing has no buffer).
        if (spaces > 0) {
            std::memset(buffer_room(spaces), ' ', spaces);
            f.used += spaces;
            f.column += static_cast<int>(spaces);
        }
    }
    append_char(static_cast<char>(c));
    ++f.column;
}

void set_indent(bool on)
{
    drain_line_sink();
    formatter.indent_column = on ? formatter.column : 0;
}

void set_width(int width)
{
    drain_line_sink();
    if (width < 0)
        width = 0;
    write_ended_lines();
    if (width > formatter.display_width) {
        write_text(formatter.buffer.get(), formatter.used);
        formatter.buffer.reset();
        formatter.buffer_size = 0;
        formatter.used = 0;
    }
    formatter.display_width = width;
}

void print_extra_char(int c)
{
    drain_line_sink();
    if (unicode_table.story_load != story.loads)
        load_unicode_table();
    uint16_t value = 0;
    if (c >= first_extra_char && c <= last_extra_char)
        value = unicode_table.values[static_cast<size_t>(c - first_extra_char)];
    // Called from within the formatter (put_char), so the name goes to it at once.
    if (c > last_named_extra_char || c < first_extra_char || value != 0) {
        emit<"@{%x}">(value);
    } else {
        const ExtraCharName& name = extra_char_names[c - first_extra_char];
        if (inform_syntax)
            emit<"@%s">(name.inform);
        else
            emit<"%s">(name.plain);
    }
    drain_line_sink();
}

void hold_output_lines()
{
#ifdef _WIN32
    const bool terminal = _isatty(_fileno(stdout)) != 0;
#else
    const bool terminal = isatty(fileno(stdout)) != 0;
#endif
    formatter.hold_bytes = terminal ? 0 : held_output_bytes;
    // Room for the held lines and the line under way from the start: grown by doubling,
    // the buffer would be made afresh a dozen times on the way, each block new memory
    // that costs a page fault a page as it is first written.
    constexpr size_t line_room = 8192;
    if (formatter.hold_bytes != 0 && formatter.buffer_size < formatter.hold_bytes + line_room)
        grow_buffer(formatter.hold_bytes + line_room - formatter.used);
}

void flush_output()
{
    drain_line_sink();
    write_ended_lines();
    if (!formatter.output_failed && std::fflush(stdout) != 0)
        fail_standard_output();
}

void discard_pending_line()
{
    clear_line_sink();
    formatter.used = formatter.line_start;
    formatter.column = 1;
    formatter.line_start_pending = true;
}

void reset_formatter()
{
    formatter = OutputFormatter{};
    clear_line_sink();
    line_sink.message = false;
    inform_syntax = false;
    unicode_table = UnicodeTable{};
}
