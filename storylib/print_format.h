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

// The digits of magnitude in the given base, ending 8 characters before the end of the
// buffer, so that 8 characters from the first of a short number can be read whatever
// its length; returns where they start.
template <unsigned base>
inline char* spell_digits(unsigned long magnitude, char (&digits)[32])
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

// A number (at most 21 characters) or a character, padded to a width of at most 40.
template <PieceConversion conversion>
inline void append_padded(bool negative, const char* text, std::size_t count)
{
    static_assert(conversion.width <= 40, "a width of at most 40");
    char line[64];
    const std::size_t shown = count + (negative ? 1 : 0);
    const std::size_t width = static_cast<std::size_t>(conversion.width);
    const std::size_t padding = width > shown ? width - shown : 0;
    char* p = line;
    if (!conversion.left && !conversion.zeros) {
        std::memset(p, ' ', padding);
        p += padding;
    }
    if (negative)
        *p++ = '-';
    if (!conversion.left && conversion.zeros) {
        std::memset(p, '0', padding);
        p += padding;
    }
    std::memcpy(p, text, count < 22 ? count : 22);
    p += count < 22 ? count : 22;
    if (conversion.left) {
        std::memset(p, ' ', padding);
        p += padding;
    }
    sink_sized_text<sizeof line>(line, static_cast<std::size_t>(p - line));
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

inline bool all_plain(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 || c > 0x7E) && c != '\n')
            return false;
    }
    return true;
}

// Returns false when the rest of the format is not printed (after a character 0).
template <PieceConversion conversion, typename Argument>
inline bool append_conversion(Argument argument)
{
    constexpr char type = conversion.type;
    if constexpr (type == 's' && std::is_same_v<Argument, SizedText>) {
        static_assert(conversion.width == 0, "a sized text takes no width");
        sink_sized_text<sizeof argument.text>(argument.text, argument.length);
    } else if constexpr (type == 's') {
        static_assert(std::is_convertible_v<Argument, const char*>, "%s takes a C string");
        static_assert(!conversion.zeros && !conversion.long_argument, "%s takes no 0 flag and no l");
        const char* text = argument;
        const std::size_t length = std::strlen(text);
        if (!line_sink.message && !all_plain(text, length)) [[unlikely]] {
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
    } else if constexpr (type == 'c') {
        static_assert(std::is_integral_v<Argument> && sizeof(Argument) <= sizeof(int), "%c takes an int");
        static_assert(!conversion.zeros && !conversion.long_argument, "%c takes no 0 flag and no l");
        const char c = static_cast<char>(static_cast<int>(argument));
        if (static_cast<unsigned char>(c - 0x20) >= 0x5F && c != '\n' && !line_sink.message) [[unlikely]] {
            static_assert(conversion.width == 0, "a %c of any character takes no width");
            return sink_special_char(static_cast<unsigned char>(c));
        } else if constexpr (conversion.width == 0) {
            append(&c, 1);
        } else {
            append_padded<conversion>(false, &c, 1);
        }
    } else {
        static_assert(std::is_integral_v<Argument>, "a number conversion takes an integer");
        static_assert(conversion.long_argument ? sizeof(Argument) == sizeof(long) : sizeof(Argument) <= sizeof(int),
                      "an argument of the size of its conversion (int, or long with l)");
        constexpr bool is_signed = type == 'd' || type == 'i';
        static_assert(is_signed ? std::is_signed_v<Argument> || sizeof(Argument) < sizeof(int)
                                : std::is_unsigned_v<Argument> || sizeof(Argument) < sizeof(int),
                      "signed arguments for d and i, unsigned ones for u and x");
        // As printf takes them: promoted to int or long, then read as the conversion's type.
        using Promoted = std::conditional_t<conversion.long_argument, long, int>;
        using Unsigned = std::make_unsigned_t<Promoted>;
        char digits[32];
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
        if constexpr (conversion.zeros && !conversion.left && conversion.width >= 1 && conversion.width <= 8) {
            // Labels, routines, variables and constants are spelt with a fixed number of
            // digits ("%04d", "%02x"): a value that fits takes exactly that many, spelt
            // without a loop whose length varies.
            constexpr unsigned long limit = [] {
                unsigned long power = 1;
                for (int i = 0; i < conversion.width; ++i)
                    power *= base;
                return power;
            }();
            if (!negative && magnitude < limit) {
                // Two digits at a time from a table of all pairs, right to left, in
                // 32-bit arithmetic.
                char fixed[conversion.width];
                uint32_t rest = static_cast<uint32_t>(magnitude);
                int i = conversion.width;
                for (; i >= 2; i -= 2) {
                    const char* pair = digit_pairs<base>.text + 2 * (rest % (base * base));
                    fixed[i - 2] = pair[0];
                    fixed[i - 1] = pair[1];
                    rest /= base * base;
                }
                if (i == 1)
                    fixed[0] = "0123456789abcdef"[rest];
                append(fixed, sizeof fixed);
                return true;
            }
        }
        const char* first = spell_digits<base>(magnitude, digits);
        const std::size_t count = static_cast<std::size_t>(digits + 24 - first);
        if constexpr (conversion.width == 0) {
            if (!negative && count <= 8) {
                sink_sized_text<8>(first, count);
                return true;
            }
            if (!negative) {
                append(first, count);
                return true;
            }
        }
        append_padded<conversion>(negative, first, count);
    }
    return true;
}

template <auto format, std::size_t from, typename... Arguments>
inline void append_from(Arguments... arguments);

template <auto format, std::size_t from, typename First, typename... Rest>
inline void append_first(First first, Rest... rest)
{
    constexpr PieceConversion conversion = next_conversion(format, from);
    if (append_conversion<conversion>(first))
        append_from<format, conversion.next>(rest...);
}

template <auto format, std::size_t from, typename... Arguments>
inline void append_from(Arguments... arguments)
{
    constexpr PieceConversion conversion = next_conversion(format, from);
    if constexpr (conversion.literal_end > from) {
        constexpr bool plain = [] {
            for (std::size_t i = from; i < conversion.literal_end; ++i) {
                const unsigned char c = static_cast<unsigned char>(format.text[i]);
                if ((c < 0x20 || c > 0x7E) && c != '\n')
                    return false;
            }
            return true;
        }();
        if constexpr (plain) {
            constexpr std::size_t length = conversion.literal_end - from;
            append(format.text + from, length);
            // Where the literal's last line feed went, for the formatter.
            constexpr std::size_t back = [] {
                for (std::size_t i = conversion.literal_end; i > from; --i)
                    if (format.text[i - 1] == '\n')
                        return conversion.literal_end - i + 1;
                return std::size_t{0};
            }();
            if constexpr (back != 0 && length <= sizeof line_sink.text)
                sink_counted_feed(back);
        } else {
            if (line_sink.message)
                append(format.text + from, conversion.literal_end - from);
            else
                print_text(format.text + from, conversion.literal_end - from);
        }
    }
    if constexpr (conversion.type == '\0') {
        static_assert(sizeof...(Arguments) == 0, "more arguments than conversions");
    } else if constexpr (conversion.type == '%') {
        append("%", 1);
        append_from<format, conversion.next>(arguments...);
    } else {
        static_assert(sizeof...(Arguments) > 0, "fewer arguments than conversions");
        append_first<format, conversion.literal_end>(arguments...);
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

// Appends to the line sink what printf would print for format and arguments.
template <PieceFormat format, typename... Arguments>
inline void emit(Arguments... arguments)
{
    piece_format_detail::append_from<format, 0>(arguments...);
}
