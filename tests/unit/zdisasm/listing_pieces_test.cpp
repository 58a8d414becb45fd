#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instruction_listing.h"
#include "print_format.h"
#include "output_formatter.h"
#include "story_session.h"

namespace {

std::string pending()
{
    return std::string(line_sink.text, line_sink.length());
}

struct PieceCase {
    const char* format;  // what the call prints, for the failure message
    std::function<void()> call;
    std::string expected;  // as printf prints the format
};

// The listing's formats and the corners of the conversions they use: widths a number
// fills, exceeds or falls short of, negative numbers under "0", the widest values.
TEST(ListingPieces, EachFormatPrintsWhatPrintfPrints)
{
    const std::vector<PieceCase> cases = {
        {"%04d of 7", [] { emit<"%04d">(7); }, "0007"},
        {"%04d of 9999", [] { emit<"%04d">(9999); }, "9999"},
        {"%04d of 10000", [] { emit<"%04d">(10000); }, "10000"},
        {"%04d of 12345", [] { emit<"%04d">(12345); }, "12345"},
        {"%04d of -5", [] { emit<"%04d">(-5); }, "-005"},
        {"%04d of -12345", [] { emit<"%04d">(-12345); }, "-12345"},
        {"%03d of 0", [] { emit<"%03d">(0); }, "000"},
        {"%03d of 907", [] { emit<"%03d">(907); }, "907"},
        {"%05d of 40312", [] { emit<"%05d">(40312); }, "40312"},
        {"%01x of 0xc", [] { emit<"%01x">(0xcu); }, "c"},
        {"%03x of 0xa5e", [] { emit<"%03x">(0xa5eu); }, "a5e"},
        {"%08x of 0xfedcba98", [] { emit<"%08x">(0xfedcba98u); }, "fedcba98"},
        {"%08x of 0x10", [] { emit<"%08x">(0x10u); }, "00000010"},
        {"%d of INT_MIN", [] { emit<"%d">(-2147483647 - 1); }, "-2147483648"},
        {"%u of UINT_MAX", [] { emit<"%u">(4294967295u); }, "4294967295"},
        {"%02x of 0xab", [] { emit<"%02x">(uint8_t{0xab}); }, "ab"},
        {"%02x of 0x100", [] { emit<"%02x">(0x100u); }, "100"},
        {"%02x of 0x1ff", [] { emit<"%02x">(0x1ffu); }, "1ff"},
        {"#%04x of 0", [] { emit<"#%04x">(0u); }, "#0000"},
        {"#%04x of 0xbeef", [] { emit<"#%04x">(0xbeefu); }, "#beef"},
        {"%5lx of 0x1f", [] { emit<"%5lx:  ">(0x1ful); }, "   1f:  "},
        {"%5lx of 0x123456", [] { emit<"%5lx:  ">(0x123456ul); }, "123456:  "},
        {"%lx of 0", [] { emit<"%lx">(0ul); }, "0"},
        {"%lx of 0xffffffff", [] { emit<"%lx">(0xfffffffful); }, "ffffffff"},
        {"%c%04d: ", [] { emit<"%c%04d: ">('L', 42); }, "L0042: "},
        {"%c%02x", [] { emit<"%c%02x">('G', 0x0bu); }, "G0b"},
        {"local%d", [] { emit<"local%d">(14); }, "local14"},
        {"\\n%31s", [] { emit<"\n%31s">(""); }, std::string("\n").append(31, ' ')},
        {"[%s]", [] { emit<"[%s]">("sp"); }, "[sp]"},
        {"'%c'", [] { emit<"'%c'">('x'); }, "'x'"},
        {"%-6s|", [] { emit<"%-6s|">("ab"); }, "ab    |"},
        {"%8s|", [] { emit<"%8s|">("ab"); }, "      ab|"},
        {"%-4d|", [] { emit<"%-4d|">(7); }, "7   |"},
        {"%5d", [] { emit<"%5d">(-42); }, "  -42"},
        {"100%%", [] { emit<"100%%">(); }, "100%"},
        {"plain text", [] { emit<"       ">(); }, "       "},
        {"%04d of -1", [] { emit<"%04d">(-1); }, "-001"},
        {"%08d of -123", [] { emit<"%08d">(-123); }, "-0000123"},
        {"%-5d| of -42", [] { emit<"%-5d|">(-42); }, "-42  |"},
        {"%-8x| of 0xabc", [] { emit<"%-8x|">(0xabcu); }, "abc     |"},
        {"%-3x| of 0x12345", [] { emit<"%-3x|">(0x12345u); }, "12345|"},
        {"%040d of 7", [] { emit<"%040d">(7); }, std::string(39, '0') + "7"},
        {"%-40d| of -1", [] { emit<"%-40d|">(-1); }, "-1" + std::string(38, ' ') + "|"},
        {"%20lu of 5", [] { emit<"%20lu">(5ul); }, std::string(19, ' ') + "5"},
        {"%ld of LONG_MIN", [] { emit<"%ld">(-9223372036854775807l - 1); }, "-9223372036854775808"},
        {"%lu of ULONG_MAX", [] { emit<"%lu">(18446744073709551615ul); }, "18446744073709551615"},
        {"%lx of ULONG_MAX", [] { emit<"%lx">(18446744073709551615ul); }, "ffffffffffffffff"},
        {"%02x %02x of 0x1ff, 7", [] { emit<"%02x %02x ">(0x1ffu, 7u); }, "1ff 07 "},
        // More than one run's worth of bounded pieces in one format.
        {"nine %08x", [] { emit<"%08x%08x%08x%08x%08x%08x%08x%08x%08x|">(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 0xfedcba98u); },
         "00000001" "00000002" "00000003" "00000004" "00000005" "00000006" "00000007" "00000008" "fedcba98|"},
        {"four %ld", [] { emit<"%ld|%ld|%ld|%ld|">(-1l, 22l, -333l, 9223372036854775807l); },
         "-1|22|-333|9223372036854775807|"},
        {"%c, sized text, %%, %d", [] { emit<"(%c%s)%% %d.">('x', SizedText("(SP)+"), 5); }, "(x(SP)+)% 5."},
    };
    for (const PieceCase& piece : cases) {
        clear_line_sink();
        piece.call();
        EXPECT_EQ(pending(), piece.expected) << piece.format;
    }
    clear_line_sink();
}

// Fixed widths are spelt two digits at a time from a table of pairs (an odd width
// starts with one digit): every value that fits, in every width the listing uses, has
// each of its digits in place, the digit of each place worked out on its own.
TEST(ListingPieces, FixedWidthsSpellEveryValueThatFits)
{
    auto expected = [](unsigned value, unsigned base, int width) {
        std::string digits(static_cast<size_t>(width), '?');
        for (int place = width - 1; place >= 0; --place, value /= base)
            digits[static_cast<size_t>(place)] = "0123456789abcdef"[value % base];
        return digits;
    };
    struct Width {
        const char* format;
        void (*call)(unsigned);
        unsigned base;
        int width;
        unsigned values;  // base to the power of width
    };
    const Width widths[] = {
        {"%02x", [](unsigned v) { emit<"%02x">(v); }, 16, 2, 0x100},
        {"%04x", [](unsigned v) { emit<"%04x">(v); }, 16, 4, 0x10000},
        {"%03d", [](unsigned v) { emit<"%03d">(static_cast<int>(v)); }, 10, 3, 1000},
        {"%04d", [](unsigned v) { emit<"%04d">(static_cast<int>(v)); }, 10, 4, 10000},
        {"%05d", [](unsigned v) { emit<"%05d">(static_cast<int>(v)); }, 10, 5, 100000},
    };
    for (const Width& w : widths) {
        for (unsigned v = 0; v < w.values; ++v) {
            clear_line_sink();
            w.call(v);
            if (pending() != expected(v, w.base, w.width)) {
                ADD_FAILURE() << w.format << " of " << v << " printed " << pending();
                break;
            }
        }
    }
    clear_line_sink();
}

// A line that grows past the line sink is handed over in parts, and a single piece
// longer than the sink goes out on its own, with nothing lost or reordered either way.
TEST(ListingPieces, TextBeyondThePendingLineGoesOutInOrder)
{
    reset_formatter();
    set_width(0);
    std::string long_piece;
    for (size_t i = 0; i < LineSink::capacity + 188; ++i)
        long_piece.push_back(static_cast<char>('a' + i % 26));
    // Pieces of 6 characters, past the sink's size.
    const int pieces = static_cast<int>(LineSink::capacity / 6 + 15);
    std::string expected;
    const std::string out = capture_output([&] {
        for (int i = 0; i < pieces; ++i)
            emit<"%c%04d ">('L', i);
        emit<"%s">(long_piece.c_str());
        emit<"\n">();
        drain_line_sink();
    });
    for (int i = 0; i < pieces; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "L%04d ", i);
        expected += number;
    }
    expected += long_piece + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(line_sink.length(), 0u);
    reset_formatter();
}

// The pieces of a format of bounded length are spelt straight into the sink: wherever the
// sink's end falls, just before, inside or just after them, what it held goes out first
// and nothing is lost; while a message is made the sink keeps what fits instead.
TEST(ListingPieces, PiecesMeetingTheSinksEnd)
{
    const std::string pieces = "L0042: ab (SP)+|123456789012 -7%\n";
    for (size_t room = 0; room <= 130; ++room) {
        SCOPED_TRACE(room);
        const std::string filler(LineSink::capacity - room, '.');
        reset_formatter();
        set_width(0);
        const std::string out = capture_output([&] {
            emit<"%s">(filler.c_str());
            emit<"%c%04d: %02x %s|%ld %d%%\n">('L', 42, 0xabu, SizedText("(SP)+"), 123456789012l, -7);
            drain_line_sink();
        });
        EXPECT_EQ(out, filler + pieces);

        clear_line_sink();
        line_sink.message = true;
        emit<"%s">(filler.c_str());
        emit<"%c%04d: %02x %s|%ld %d%%\n">('L', 42, 0xabu, SizedText("(SP)+"), 123456789012l, -7);
        end_message();
        EXPECT_EQ(pending(), (filler + pieces).substr(0, LineSink::capacity));
        clear_line_sink();
    }
    reset_formatter();
}

// A %c the formatter treats specially goes to it after what the format printed before it,
// also in the middle of numbers and literals spelt together; a character 0 ends the text
// of the call while wrapping.
TEST(ListingPieces, SpecialCharactersAmongBoundedPieces)
{
    reset_formatter();
    inform_syntax = false;
    EXPECT_EQ(capture_output([] {
                  emit<"L%04d %c%02x|\n">(7, 155, 0xabu);
                  drain_line_sink();
              }),
              "L0007 aeab|\n");
    EXPECT_EQ(capture_output([] {
                  emit<"L%04d %c%02x|">(7, 0, 0xabu);
                  emit<"\n">();
                  drain_line_sink();
              }),
              "L0007 \n");
    reset_formatter();
}

// emit_each spells its values as runs of several pieces: for any count, wherever the
// sink's end falls among them, every value goes out once and in order, as printf would
// spell it; while a message is made the sink keeps what fits.
TEST(ListingPieces, EachValueGoesOutOnceInOrder)
{
    uint8_t bytes[41];
    for (size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<uint8_t>(0x0F * i + 3);
    const uint32_t numbers[] = {0, 7, 0x10000, 0xffffffff, 42};
    for (size_t count = 0; count <= sizeof bytes; ++count) {
        std::string spelt;
        for (size_t i = 0; i < count; ++i) {
            char piece[8];
            std::snprintf(piece, sizeof piece, "%02x ", bytes[i]);
            spelt += piece;
        }
        for (size_t room = 0; room <= 3 * sizeof bytes + 3; room += 7) {
            SCOPED_TRACE(testing::Message() << count << " values, " << room << " characters of room");
            const std::string filler(LineSink::capacity - room, '.');
            reset_formatter();
            set_width(0);
            const std::string out = capture_output([&] {
                emit<"%s">(filler.c_str());
                emit_each<"%02x ">(bytes, count);
                emit<"|\n">();
                drain_line_sink();
            });
            EXPECT_EQ(out, filler + spelt + "|\n");

            clear_line_sink();
            line_sink.message = true;
            emit<"%s">(filler.c_str());
            emit_each<"%02x ">(bytes, count);
            end_message();
            EXPECT_EQ(pending(), (filler + spelt).substr(0, LineSink::capacity));
            clear_line_sink();
        }
    }
    clear_line_sink();
    emit_each<"[#%04x]">(numbers, std::size(numbers));
    EXPECT_EQ(pending(), "[#0000][#0007][#10000][#ffffffff][#002a]");
    clear_line_sink();
    reset_formatter();
}

// A sized text is copied 8 bytes at a time whatever its length: each piece ends where its
// own length says, also where the sink fills up in the middle of the pieces.
TEST(ListingPieces, SizedTextsOfEveryLengthGoOutWhole)
{
    static constexpr SizedText texts[] = {"", "a", "bc", "def", "ghij", "klmno", "pqrstu", "vwxyz01", "(SP)+[T]"};
    reset_formatter();
    set_width(0);
    std::string expected;
    const std::string out = capture_output([&] {
        // About 5 characters a piece, past the sink's size.
        for (size_t i = 0; i < LineSink::capacity / 4; ++i) {
            const SizedText& text = texts[i % std::size(texts)];
            emit<"%s|">(text);
            expected.append(text.text, text.length).push_back('|');
            ASSERT_LE(line_sink.length(), LineSink::capacity);
        }
        emit<"\n">();
        drain_line_sink();
    });
    EXPECT_EQ(out, expected + "\n");
    reset_formatter();
}

}  // namespace
