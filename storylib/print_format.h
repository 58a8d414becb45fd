// The one printf engine of the reports and listings: emit<"format">(arguments...) appends
// what printf would print to the formatter's line sink. The listing prints a dozen small
// pieces a line (a name, operands, a label); reading each format again at run time,
// through variadic arguments, cost more than the piece. Here a format is a template
// argument: it is parsed by the compiler, the arguments are checked against its
// conversions, and what is left at run time is the copying of the literal text and the
// spelling of each number.
//
// The conversions are flags "-" and "0", a width, "l", and c s d i u x, plus "%%".
// Characters the formatter treats specially (a %c or %s outside 0x20 to 0x7E and the
// line feed) go to the formatter directly, after what waits in the sink, as they would
// within one formatted call: a character 0 from %c ends the call's text when the
// formatter wraps, and is written as it is when it does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "output_formatter.h"

// A short text (at most 8 characters, such as the spellings of a listing syntax) held in
// place with its length, plain characters only (0x20 to 0x7E, line feeds). Taken by %s:
// printing it needs no scan for its end, and its copy is always the same 8 bytes, so
// that texts of different lengths cost the same few moves and no branch on the length.
struct SizedText {
    char text[8]{};
    std::size_t length = 0;
    template <std::size_t n>
    consteval SizedText(const char (&literal)[n]) : length(n - 1)
    {
        static_assert(n - 1 <= sizeof text, "a sized text holds at most 8 characters");
        for (std::size_t i = 0; i + 1 < n; ++i)
            text[i] = literal[i];
    }
};

template <std::size_t n>
struct PieceFormat {
    char text[n]{};
    consteval PieceFormat(const char (&format)[n])
    {
        for (std::size_t i = 0; i < n; ++i)
            text[i] = format[i];
    }
};

struct PieceConversion {
    std::size_t literal_end = 0;  // the literal text before the conversion ends here
    std::size_t next = 0;         // where the format goes on after it
    char type = '\0';             // '\0' at the end of the format
    bool left = false;
    bool zeros = false;
    bool long_argument = false;
    int width = 0;
};

// The next conversion at or after from.
template <std::size_t n>
consteval PieceConversion next_conversion(const PieceFormat<n>& format, std::size_t from)
{
    PieceConversion conversion;
    std::size_t at = from;
    while (format.text[at] != '\0' && format.text[at] != '%')
        ++at;
    conversion.literal_end = at;
    if (format.text[at] == '\0') {
        conversion.next = at;
        return conversion;
    }
    ++at;
    for (;; ++at) {
        if (format.text[at] == '-')
            conversion.left = true;
        else if (format.text[at] == '0')
            conversion.zeros = true;
        else
            break;
    }
    while (format.text[at] >= '0' && format.text[at] <= '9')
        conversion.width = conversion.width * 10 + (format.text[at++] - '0');
    if (format.text[at] == 'l') {
        conversion.long_argument = true;
        ++at;
    }
    conversion.type = format.text[at];
    switch (conversion.type) {
    case 'c':
    case 's':
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case '%':
        break;
    default:
        throw "conversion not supported by piece formats";  // a compile-time error
    }
    conversion.next = at + 1;
    return conversion;
}

namespace piece_format_detail {

// Inlined everywhere, so that the copy of a piece of known length is a few moves rather
// than a call that picks a copy loop by the length.
[[gnu::always_inline]] inline void append(const char* text, std::size_t length)
{
    sink_text(text, length);
}

// The pieces of a format whose length has a bound known here (plain literals, numbers,
// %c, sized texts) are spelt together, as a run, straight into the sink after one room
// check, and the sink's end is stored once at the end: "%02x " or "%c%04d: " cost one
// check rather than one a piece, and nothing is copied twice. A run holds at most
// run_capacity characters; spelling may write up to run_slack characters past a piece's
// end (fixed-size copies of digits, fixed-size padding), which the next piece overwrites
// or the sink never reads.
constexpr std::size_t run_capacity = 64;
constexpr std::size_t run_slack = 48;

// What a run may write past the sink's end: the sink has this much room after its
// capacity, for the runs spelt while a message is made (see drain_whole_sink).
constexpr std::size_t run_room = run_capacity + run_slack;
static_assert(sizeof line_sink.text - LineSink::capacity >= run_room, "room past the sink's capacity for a run");

// Where a run starts: the sink's end, once what waits has gone to the formatter when
// the sink has no room for a whole run.
[[gnu::always_inline]] inline char* open_run()
{
    LineSink& sink = line_sink;
    if (!sink.fits(run_room)) [[unlikely]]
        drain_line_sink();
    return sink.end;
}

// Ends a run of at most held characters (none open for 0) at p.
template <std::size_t held>
[[gnu::always_inline]] inline void close_run(char* p)
{
    if constexpr (held > 0)
        line_sink.end = p;
}

// The digits of magnitude in the given base, ending 24 characters into the buffer, so
// that up to 24 characters from the first can be read whatever its length; returns where
// they start.
template <unsigned base>
inline char* spell_digits(unsigned long magnitude, char (&digits)[48])
{
    char* first = digits + 24;
    do {
        *--first = "0123456789abcdef"[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    return first;
}

// Every pair of digits in the given base, "00" to "99" or "00" to "ff", for the spelling
// of fixed widths two digits at a time.
template <unsigned base>
struct DigitPairs {
    char text[2 * base * base]{};
    consteval DigitPairs()
    {
        for (unsigned i = 0; i < base * base; ++i) {
            text[2 * i] = "0123456789abcdef"[i / base];
            text[2 * i + 1] = "0123456789abcdef"[i % base];
        }
    }
};
template <unsigned base>
inline constexpr DigitPairs<base> digit_pairs{};

// The most characters a conversion of an argument of this type prints; 0 for a C string,
// whose length has no bound.
template <PieceConversion conversion, typename Argument>
consteval std::size_t piece_bound()
{
    const std::size_t width = static_cast<std::size_t>(conversion.width);
    if (conversion.type == 's')
        return std::is_same_v<Argument, SizedText> ? sizeof SizedText::text : 0;
    if (conversion.type == 'c')
        return 1;
    const bool is_signed = conversion.type == 'd' || conversion.type == 'i';
    const std::size_t digits = conversion.type == 'x' ? 2 * sizeof(long) : 20;
    const std::size_t shown = (conversion.long_argument ? digits : digits / 2) + (is_signed ? 1 : 0);
    return width > shown ? width : shown;
}

// The bound of what the format prints next: a conversion, "%" or nothing at the end.
template <PieceConversion conversion, typename... Arguments>
consteval std::size_t next_bound()
{
    if constexpr (conversion.type == '%')
        return 1;
    else if constexpr (conversion.type == '\0' || sizeof...(Arguments) == 0)
        return 0;
    else
        return piece_bound<conversion, std::tuple_element_t<0, std::tuple<Arguments...>>>();
}

// A number spelt at p as printf spells it; returns the end.
template <PieceConversion conversion, typename Argument>
inline char* spell_number(char* p, Argument argument)
{
    constexpr char type = conversion.type;
    static_assert(std::is_integral_v<Argument>, "a number conversion takes an integer");
    static_assert(conversion.long_argument ? sizeof(Argument) == sizeof(long) : sizeof(Argument) <= sizeof(int),
                  "an argument of the size of its conversion (int, or long with l)");
    static_assert(conversion.width <= 40, "a width of at most 40");
    constexpr bool is_signed = type == 'd' || type == 'i';
    static_assert(is_signed ? std::is_signed_v<Argument> || sizeof(Argument) < sizeof(int)
                            : std::is_unsigned_v<Argument> || sizeof(Argument) < sizeof(int),
                  "signed arguments for d and i, unsigned ones for u and x");
    // As printf takes them: promoted to int or long, then read as the conversion's type.
    using Promoted = std::conditional_t<conversion.long_argument, long, int>;
    using Unsigned = std::make_unsigned_t<Promoted>;
    bool negative = false;
    unsigned long magnitude;
    if constexpr (is_signed) {
        const Promoted value = static_cast<Promoted>(argument);
        negative = value < 0;
        magnitude = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    } else {
        magnitude = static_cast<Unsigned>(argument);
    }
    constexpr unsigned base = type == 'x' ? 16 : 10;
    constexpr int width = conversion.width;
    if constexpr (conversion.zeros && !conversion.left && width >= 1 && width <= 8) {
        // Labels, routines, variables, constants and the bytes of -d are spelt with a
        // fixed number of digits ("%04d", "%02x"): a value that fits takes exactly that
        // many, spelt without a loop whose length varies.
        constexpr unsigned long limit = [] {
            unsigned long power = 1;
            for (int i = 0; i < width; ++i)
                power *= base;
            return power;
        }();
        if (!negative && magnitude < limit) {
            // Two digits at a time from a table of all pairs, right to left, in
            // 32-bit arithmetic.
            uint32_t rest = static_cast<uint32_t>(magnitude);
            int i = width;
            for (; i >= 2; i -= 2) {
                std::memcpy(p + i - 2, digit_pairs<base>.text + 2 * (rest % (base * base)), 2);
                rest /= base * base;
            }
            if (i == 1)
                p[0] = "0123456789abcdef"[rest];
            return p + width;
        }
    }
    // Digits are copied, and padding is set, a fixed number of characters at a time, the
    // most there can be; what goes past the end is overwritten or never read.
    constexpr std::size_t most_digits = base == 16 ? 2 * sizeof(long) : 20;
    char digits[48];
    const char* first = spell_digits<base>(magnitude, digits);
    const std::size_t count = static_cast<std::size_t>(digits + 24 - first);
    const std::size_t shown = count + (negative ? 1 : 0);
    const std::size_t padding = static_cast<std::size_t>(width) > shown ? static_cast<std::size_t>(width) - shown : 0;
    if constexpr (!conversion.left && !conversion.zeros && width > 0) {
        std::memset(p, ' ', width);
        p += padding;
    }
    *p = '-';
    p += negative ? 1 : 0;
    if constexpr (!conversion.left && conversion.zeros && width > 0) {
        std::memset(p, '0', width);
        p += padding;
    }
    std::memcpy(p, first, most_digits);
    p += count;
    if constexpr (conversion.left && width > 0) {
        std::memset(p, ' ', width);
        p += padding;
    }
    return p;
}

// A string of any length padded to the conversion's width.
template <PieceConversion conversion>
inline void append_padded_text(const char* text, std::size_t length)
{
    const std::size_t width = static_cast<std::size_t>(conversion.width);
    const std::size_t padding = width > length ? width - length : 0;
    static constexpr char spaces[] = "                ";
    auto pad = [](std::size_t left_over) {
        while (left_over > 0) {
            const std::size_t part = left_over < sizeof spaces - 1 ? left_over : sizeof spaces - 1;
            append(spaces, part);
            left_over -= part;
        }
    };
    if (!conversion.left)
        pad(padding);
    append(text, length);
    if (conversion.left)
        pad(padding);
}

constexpr bool all_plain(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 || c > 0x7E) && c != '\n')
            return false;
    }
    return true;
}

// A %s of a C string, straight to the sink (after the run before it).
template <PieceConversion conversion>
inline void append_string(const char* text)
{
    static_assert(!conversion.zeros && !conversion.long_argument, "%s takes no 0 flag and no l");
    const std::size_t length = std::strlen(text);
    if (!all_plain(text, length)) [[unlikely]] {
        // Spaces, then the text as the formatter takes it, then spaces.
        const std::size_t width = static_cast<std::size_t>(conversion.width);
        const std::size_t padding = width > length ? width - length : 0;
        for (std::size_t i = 0; !conversion.left && i < padding; ++i)
            append(" ", 1);
        print_text(text, length);
        for (std::size_t i = 0; conversion.left && i < padding; ++i)
            append(" ", 1);
    } else if constexpr (conversion.width == 0) {
        append(text, length);
    } else {
        append_padded_text<conversion>(text, length);
    }
}

// The format from `from` on, after a run that ends at p and holds at most held
// characters (none is open for 0).
template <auto format, std::size_t from, std::size_t held, typename... Arguments>
inline void append_from(char* p, Arguments... arguments);

// The conversion that starts the format at `from` (no literal text before it).
template <auto format, std::size_t from, std::size_t held, typename First, typename... Rest>
inline void append_argument(char* p, First first, Rest... rest)
{
    constexpr PieceConversion conversion = next_conversion(format, from);
    constexpr std::size_t bound = piece_bound<conversion, First>();
    if constexpr (bound == 0) {
        static_assert(std::is_convertible_v<First, const char*>, "%s takes a C string");
        close_run<held>(p);
        append_string<conversion>(first);
        append_from<format, conversion.next, 0>(p, rest...);
    } else {
        // A run too full for the piece goes first.
        constexpr bool restart = held + bound > run_capacity;
        constexpr std::size_t before = restart ? 0 : held;
        close_run<restart ? held : 0>(p);
        if constexpr (restart || held == 0)
            p = open_run();
        if constexpr (conversion.type == 's') {
            static_assert(conversion.width == 0, "a sized text takes no width");
            std::memcpy(p, first.text, sizeof first.text);
            p += first.length;
        } else if constexpr (conversion.type == 'c') {
            static_assert(std::is_integral_v<First> && sizeof(First) <= sizeof(int), "%c takes an int");
            static_assert(conversion.width == 0 && !conversion.zeros && !conversion.long_argument,
                          "%c takes no width, no 0 flag and no l");
            const char c = static_cast<char>(static_cast<int>(first));
            if (static_cast<unsigned char>(c - 0x20) >= 0x5F && c != '\n') [[unlikely]] {
                // A character the formatter treats specially, after what the run holds.
                close_run<bound>(p);
                if (!sink_special_char(static_cast<unsigned char>(c)))
                    return;  // a character 0 ends the call's text
                p = open_run();
            } else {
                *p++ = c;
            }
        } else {
            p = spell_number<conversion>(p, first);
        }
        append_from<format, conversion.next, before + bound>(p, rest...);
    }
}

template <auto format, std::size_t from, std::size_t held, typename... Arguments>
inline void append_from(char* p, Arguments... arguments)
{
    constexpr PieceConversion conversion = next_conversion(format, from);
    constexpr std::size_t length = conversion.literal_end - from;
    constexpr bool plain = all_plain(format.text + from, length);
    // Where the literal's last line feed goes, counted back from the literal's end, for
    // the formatter; 0 for none.
    constexpr std::size_t back = [] {
        for (std::size_t i = conversion.literal_end; i > from; --i)
            if (format.text[i - 1] == '\n')
                return conversion.literal_end - i + 1;
        return std::size_t{0};
    }();
    // A short plain literal joins the run when there is one or when a bounded piece
    // follows; a run ends after a line feed, which is counted there.
    constexpr bool joins = length > 0 && length <= 32 && plain && (held > 0 || next_bound<conversion, Arguments...>() > 0);
    constexpr bool restart = held + length > run_capacity;
    // What the run holds, at most, after the literal, and then after a line feed.
    constexpr std::size_t joined = (restart ? 0 : held) + length;
    constexpr std::size_t now = joins ? (back != 0 ? 0 : joined) : (length > 0 ? 0 : held);
    if constexpr (joins) {
        close_run<restart ? held : 0>(p);
        if constexpr (restart || held == 0)
            p = open_run();
        std::memcpy(p, format.text + from, length);
        p += length;
        if constexpr (back != 0) {
            close_run<joined>(p);
            sink_counted_feed(back);
        }
    } else if constexpr (length > 0) {
        close_run<held>(p);
        if constexpr (plain) {
            append(format.text + from, length);
            if constexpr (back != 0 && length <= LineSink::capacity)
                sink_counted_feed(back);
        } else {
            print_text(format.text + from, length);
        }
    }
    if constexpr (conversion.type == '\0') {
        static_assert(sizeof...(Arguments) == 0, "more arguments than conversions");
        close_run<now>(p);
    } else if constexpr (conversion.type == '%') {
        constexpr bool full = now + 1 > run_capacity;
        close_run<full ? now : 0>(p);
        if constexpr (full || now == 0)
            p = open_run();
        *p++ = '%';
        append_from<format, conversion.next, (full ? 0 : now) + 1>(p, arguments...);
    } else {
        static_assert(sizeof...(Arguments) > 0, "fewer arguments than conversions");
        append_argument<format, conversion.literal_end, now>(p, arguments...);
    }
}

}  // namespace piece_format_detail

// Appends the first length characters of text (assembled by the caller in an array,
// 0x20 to 0x7E and line feeds only) to the line sink. A short array is copied whole
// whatever length is, so that pieces of different lengths cost the same few moves.
template <std::size_t n>
inline void emit_text(const char (&text)[n], std::size_t length)
{
    if constexpr (n <= 32)
        sink_sized_text<n>(text, length);
    else
        piece_format_detail::append(text, length);
}

// Appends what printf would print for format with each of the count values in turn, the
// format holding one conversion of a number (such as the "%02x " of every byte of an
// instruction) and plain literals without line feeds: as many pieces a run as a run
// holds, rather than a run each.
template <PieceFormat format, typename Value>
inline void emit_each(const Value* values, std::size_t count)
{
    using namespace piece_format_detail;
    constexpr PieceConversion conversion = next_conversion(format, 0);
    constexpr PieceConversion end = next_conversion(format, conversion.next);
    static_assert(conversion.type == 'd' || conversion.type == 'i' || conversion.type == 'u' || conversion.type == 'x',
                  "emit_each takes one conversion of a number");
    static_assert(end.type == '\0', "emit_each takes one conversion");
    constexpr std::size_t before = conversion.literal_end;
    constexpr std::size_t after = end.literal_end - conversion.next;
    constexpr std::string_view literals[] = {{format.text, before}, {format.text + conversion.next, after}};
    static_assert(all_plain(literals[0].data(), before) && all_plain(literals[1].data(), after) &&
                      literals[0].find('\n') == std::string_view::npos && literals[1].find('\n') == std::string_view::npos,
                  "emit_each takes plain literals without line feeds");
    constexpr std::size_t piece = before + piece_bound<conversion, Value>() + after;
    constexpr std::size_t per_run = run_capacity / piece;
    static_assert(per_run >= 1, "a piece of emit_each fits a run");
    while (count > 0) {
        const std::size_t now = count < per_run ? count : per_run;
        char* p = open_run();
        for (std::size_t i = 0; i < now; ++i) {
            std::memcpy(p, format.text, before);
            p = spell_number<conversion>(p + before, values[i]);
            std::memcpy(p, format.text + conversion.next, after);
            p += after;
        }
        close_run<per_run * piece>(p);
        values += now;
        count -= now;
    }
}

// Appends to the line sink what printf would print for format and arguments.
template <PieceFormat format, typename... Arguments>
inline void emit(Arguments... arguments)
{
    piece_format_detail::append_from<format, 0, 0>(nullptr, arguments...);
}
