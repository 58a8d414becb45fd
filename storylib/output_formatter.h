// All report and listing text: printf-style output wrapped at the display width.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

struct OutputFormatter {
    int display_width = 79;        // 0 = no wrapping
    // Lines already ended and waiting to be written (see hold_output_lines), then the
    // current line, which starts at line_start.
    std::unique_ptr<char[]> buffer;
    size_t buffer_size = 0;        // bytes allocated
    size_t used = 0;
    size_t line_start = 0;
    size_t hold_bytes = 0;         // ended lines are written once more than this wait
    int column = 1;                // 1-based column of the next character
    int indent_column = 0;         // continuation lines start here; 0 = none
    bool line_start_pending = true;
    bool output_failed = false;    // a write to standard output failed: nothing more is written
};

extern OutputFormatter formatter;
extern bool inform_syntax;

// The text under way: every piece of a listing line, decoded strings and names included,
// is appended here, and every entry point of the formatter below takes in what waits
// before anything else it is given. So the pieces of a line reach the formatter in the
// order they were made, whatever made them, and most lines cost the formatter one call.
// It holds characters 0x20 to 0x7E and line feeds only: a character the formatter treats
// specially goes to it directly, after what waits (sink_special_char).
struct LineSink {
    // The sink holds at most capacity characters, from text to end. The room after them
    // is for the pieces of a message, which may be spelt past capacity (see message).
    static constexpr std::size_t capacity = 2048;
    char text[capacity + 128];
    char* end = text;  // where the next character goes
    char* const limit = text + capacity;
    // The line feeds of emit's literals, counted as they come (sink_counted_feed), so
    // that the formatter can take the lines whole without looking for them: where the
    // first went (limit for none) and just past the last (text for none). When the
    // formatter wraps, every stretch up to one from the one before fits the display: a
    // longer one goes to the formatter as it is counted, with all that waits before it.
    // Line feeds from elsewhere (decoded text, a %s or %c) are not counted: they only
    // make the lines shorter.
    char* first_feed = limit;
    char* feeds_end = text;
    // While a fatal message is made (fatal_format) every character goes into the sink as
    // it is, for standard error, and nothing goes to the formatter: where the sink would
    // be handed over (drain_whole_sink, sink_long_text, sink_special_char, print_text) it
    // keeps what fits in its capacity instead and drops the rest, so that only those
    // functions look at this. Only then can end lie past limit.
    bool message = false;

    LineSink() = default;
    // The pointers point into the sink's own text.
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;

    std::size_t length() const { return static_cast<std::size_t>(end - text); }
    // Whether count more characters fit in the capacity: none do in a message spelt past
    // it. Compared as addresses, since end + count may lie past the array.
    bool fits(std::size_t count) const
    {
        return reinterpret_cast<std::uintptr_t>(end) + count <= reinterpret_cast<std::uintptr_t>(limit);
    }
};

extern LineSink line_sink;

// Empties the sink without handing anything over.
inline void clear_line_sink()
{
    line_sink.end = line_sink.text;
    line_sink.first_feed = line_sink.limit;
    line_sink.feeds_end = line_sink.text;
}

// The end of a message (fatal_format): the sink holds what fitted in its capacity, and
// is the formatter's again.
inline void end_message()
{
    line_sink.end = std::min(line_sink.end, line_sink.limit);
    line_sink.message = false;
}

// Hands what waits to the formatter.
void drain_whole_sink();
inline void drain_line_sink()
{
    if (line_sink.length() != 0)
        drain_whole_sink();
}
// Appends length plain characters; what does not fit goes out first, and a piece longer
// than the sink goes out on its own.
void sink_long_text(const char* text, size_t length);
[[gnu::always_inline]] inline void sink_text(const char* text, size_t length)
{
    LineSink& sink = line_sink;
    if (!sink.fits(length)) [[unlikely]] {
        sink_long_text(text, length);
        return;
    }
    __builtin_memcpy(sink.end, text, length);
    sink.end += length;
}
// Appends the first length (at most n) of the n characters at text, copying all n: what
// lies past the sink's end is never read.
template <std::size_t n>
[[gnu::always_inline]] inline void sink_sized_text(const char* text, size_t length)
{
    LineSink& sink = line_sink;
    if (!sink.fits(n)) [[unlikely]] {
        sink_long_text(text, length);
        return;
    }
    __builtin_memcpy(sink.end, text, n);
    sink.end += length;
}
// Counts the line feed `back` characters before the end of what the sink holds, just
// appended in a piece that fitted the sink.
[[gnu::always_inline]] inline void sink_counted_feed(std::size_t back)
{
    LineSink& sink = line_sink;
    char* const feed = sink.end - back;
    // A line longer than the display, when wrapping: it goes now, with what waits before it.
    const std::size_t width = static_cast<std::size_t>(formatter.display_width);
    if (static_cast<std::size_t>(feed - sink.feeds_end) > width && width != 0) [[unlikely]] {
        drain_whole_sink();
        return;
    }
    sink.first_feed = std::min(sink.first_feed, feed);
    sink.feeds_end = feed + 1;
}
// A character (0 to 255) other than 0x20 to 0x7E and the line feed, after what waits in
// the sink: the formatter's own rules for it. False for a character 0 that ends the text
// of a formatted call (when wrapping; without wrapping it is written as it is).
bool sink_special_char(int c);

// All of these take in the line sink first.

// Formatted text goes through emit<"format">(arguments...) (print_format.h), into the sink.

// Prints length characters of text (when wrapping, a character 0 ends it).
void print_text(const char* text, size_t length);
// The same for text the caller knows to hold only characters 0x20 to 0x7E and line feeds,
// without looking for anything else in it.
void print_plain_text(const char* text, size_t length);
// print_plain_text of text without a line feed, and then of a line feed.
void print_plain_line(const char* text, size_t length);
void put_char(int c);
void set_indent(bool on);
// A negative width is taken as 0: no wrapping.
void set_width(int width);
void print_extra_char(int c);

// From here on, lines that end wait and go out a block at a time in one write rather
// than one write a line, unless standard output is a terminal: there each line still
// appears as it ends, between any messages on standard error. Until reset_formatter.
void hold_output_lines();
// Writes the lines that have ended (never the unfinished one) and flushes standard
// output: before anything else is written to standard output or standard error, and
// at the end of a run. A failed write is fatal (fail_standard_output).
void flush_output();

// The unfinished line was never written; a fatal failure drops it (after flush_output has
// taken in the line sink, so that what was made before the failure is in it).
void discard_pending_line();

// The Unicode translation table is read for each story loaded (story_file.h,
// story.loads) when its first extra character is printed.
// Back to the state at program start (tests and fuzz targets run many programs in one process).
void reset_formatter();
