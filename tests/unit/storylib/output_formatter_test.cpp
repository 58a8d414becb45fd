#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fatal.h"
#include "output_formatter.h"
#include "print_format.h"
#include "story_builder.h"
#include "story_file.h"
#include "story_session.h"

namespace {

// The formatter alone, fresh, at a width.
struct Fresh {
    explicit Fresh(int width)
    {
        close_story();
        reset_formatter();
        set_width(width);
    }
    ~Fresh() { reset_formatter(); }
};

TEST(OutputFormatter, BreaksAtTheLastSpace)
{
    Fresh f(10);
    EXPECT_EQ(capture_output([] { emit<"abcd efghijk\n">(); }), "abcd\nefghijk\n");
}

TEST(OutputFormatter, WrapsLongTextAtEverySpace)
{
    Fresh f(20);
    std::string out = capture_output([] {
        emit<"the quick brown fox jumps over the lazy dog and runs\n">();
    });
    EXPECT_EQ(out, "the quick brown fox\njumps over the lazy\ndog and runs\n");
}

TEST(OutputFormatter, ASpaceAtTheBreakVanishes)
{
    Fresh f(10);
    EXPECT_EQ(capture_output([] { emit<"abcdefghij klm\n">(); }), "abcdefghij\nklm\n");
}

TEST(OutputFormatter, LongWordIsBrokenAtTheWidthAfterTheIndentation)
{
    Fresh f(10);
    std::string out = capture_output([] {
        emit<"abcd">();
        set_indent(true);  // column 5
        emit<"ABCDEFGHIJKL\n">();
        set_indent(false);
    });
    EXPECT_EQ(out, "abcdABCDEF\n    GHIJKL\n");
}

TEST(OutputFormatter, ContinuationLinesStartAtTheIndentColumn)
{
    Fresh f(20);
    std::string out = capture_output([] {
        emit<"Flags:  ">();
        set_indent(true);
        emit<"Alpha, Beta, Gamma, Delta, Epsilon">();
        emit<"\n">();
        set_indent(false);
        emit<"next line\n">();
    });
    EXPECT_EQ(out,
              "Flags:  Alpha, Beta,\n"
              "        Gamma,\n"
              "        Delta,\n"
              "        Epsilon\n"
              "next line\n");
}

// Text known to be plain is printed as any other text: lines that fit go out whole, a
// longer one breaks at its last space, an exact fit stays one line, and continuation
// lines keep their indentation.
TEST(OutputFormatter, PlainTextWrapsAsAnyText)
{
    struct Case {
        int width;
        const char* first;   // printed before the indentation is set
        const char* second;  // printed with the indentation set, if not null
        const char* expected;
    };
    const Case cases[] = {
        {79, "short line\nand another\n", nullptr, "short line\nand another\n"},
        {10, "abcd efghijk\n", nullptr, "abcd\nefghijk\n"},
        {10, "0123456789\n", nullptr, "0123456789\n"},
        {10, "01234567890\n", nullptr, "0123456789\n0\n"},
        {10, "\n\nab\n", nullptr, "\n\nab\n"},
        {20, "Flags:  ", "Alpha, Beta, Gamma, Delta\n", "Flags:  Alpha, Beta,\n        Gamma, Delta\n"},
        {0, "no wrapping at all, however long the line may run\n", nullptr,
         "no wrapping at all, however long the line may run\n"},
    };
    for (const Case& c : cases) {
        Fresh f(c.width);
        std::string out = capture_output([&] {
            print_plain_text(c.first, std::strlen(c.first));
            if (c.second != nullptr) {
                set_indent(true);
                print_plain_text(c.second, std::strlen(c.second));
                set_indent(false);
            }
        });
        EXPECT_EQ(out, c.expected) << c.width << " " << c.first;
    }
    // A line handed over without its line feed ends as if it had one.
    struct LineCase {
        int width;
        const char* text;
        const char* expected;
    };
    const LineCase lines[] = {
        {79, "a whole line", "a whole line\n"},
        {10, "abcd efghijk", "abcd\nefghijk\n"},
        {10, "01234567890", "0123456789\n0\n"},
        {10, "", "\n"},
        {0, "no wrapping at all, however long the line may run", "no wrapping at all, however long the line may run\n"},
    };
    for (const LineCase& c : lines) {
        Fresh f(c.width);
        EXPECT_EQ(capture_output([&] { print_plain_line(c.text, std::strlen(c.text)); }), c.expected)
            << c.width << " " << c.text;
    }
}

// Whatever ends a line (its line feed or a break), a character on the next one starts
// it at the indent column; a line with nothing on it stays empty.
TEST(OutputFormatter, EveryLineAfterTheFirstStartsAtTheIndentColumn)
{
    struct Case {
        const char* name;
        void (*indented)();
        const char* expected;
    };
    const Case cases[] = {
        {"line feeds and breaks", [] { emit<"one\ntwo three four\n">(); },
         "Key:one\n    two\n    three\n    four\n"},
        {"an empty line", [] { emit<"one\n\ntwo\n">(); }, "Key:one\n\n    two\n"},
        // A tab takes the text through the formatter a character at a time.
        {"text taken a character at a time", [] { emit<"%s">("one\ttwo\nthree four\n"); },
         "Key:one two\n    three\n    four\n"},
    };
    for (const Case& c : cases) {
        Fresh f(12);
        EXPECT_EQ(capture_output([&] {
                      emit<"Key:">();
                      set_indent(true);  // column 5
                      c.indented();
                      set_indent(false);
                  }),
                  c.expected)
            << c.name;
    }
}

TEST(OutputFormatter, SpacesBeforeTheIndentColumnAreNoBreakPoints)
{
    Fresh f(12);
    std::string out = capture_output([] {
        emit<"a b ">();
        set_indent(true);  // column 5
        emit<"cdefghijklmn\n">();
    });
    EXPECT_EQ(out, "a b cdefghij\n    klmn\n");
}

TEST(OutputFormatter, TabsBecomeSpaces)
{
    Fresh f(40);
    EXPECT_EQ(capture_output([] { emit<"\ta\vb\n">(); }), " a b\n");
}

TEST(OutputFormatter, WidthZeroPassesTextThroughUntouched)
{
    Fresh f(0);
    std::string long_text(300, 'x');
    std::string out = capture_output([&] {
        set_indent(true);
        emit<"\ta%c\n%s\n">(155, long_text.c_str());
        emit<"%c">(0);
    });
    EXPECT_EQ(out, std::string("\ta\x9b\n") + long_text + "\n" + std::string(1, '\0'));
}

TEST(OutputFormatter, CharacterZeroPrintsNothingWhileWrapping)
{
    Fresh f(79);
    // The text of one call ends at its first character 0; the next call goes on.
    EXPECT_EQ(capture_output([] {
                  emit<"a%cb\n">(0);
                  emit<"\n">();
              }),
              "a\n");
    EXPECT_EQ(capture_output([] {
                  emit<"a%c">(0);
                  emit<"b\n">();
              }),
              "ab\n");
}

TEST(OutputFormatter, ALongCallIsFormattedWhole)
{
    Fresh f(79);
    std::string path = "/" + std::string(199, 'p');
    std::string out = capture_output([&] { emit<"\nStory file is %s\n">(path.c_str()); });
    // The line breaks after "is"; the path, too long for any line, is broken at the width.
    std::string expected = "\nStory file is\n";
    for (size_t i = 0; i < path.size(); i += 79)
        expected += path.substr(i, 79) + "\n";
    EXPECT_EQ(out, expected);
}

TEST(OutputFormatter, ExactlyOneLineWidthOfTextFits)
{
    Fresh f(79);
    std::string line(79, 'y');
    EXPECT_EQ(capture_output([&] { emit<"%s\n">(line.c_str()); }), line + "\n");
    std::string longer(80, 'z');
    EXPECT_EQ(capture_output([&] { emit<"%s\n">(longer.c_str()); }),
              longer.substr(0, 79) + "\nz\n");
}

TEST(OutputFormatter, WideningWritesThePendingLineWithoutALineFeed)
{
    Fresh f(10);
    std::string out = capture_output([] {
        emit<"abc">();
        set_width(20);
        emit<"def\n">();
    });
    EXPECT_EQ(out, "abcdef\n");
}

TEST(OutputFormatter, NegativeWidthMeansNoWrapping)
{
    Fresh f(-5);
    EXPECT_EQ(formatter.display_width, 0);
    std::string long_text(200, 'n');
    EXPECT_EQ(capture_output([&] { emit<"%s\n">(long_text.c_str()); }), long_text + "\n");
}

TEST(OutputFormatter, IndentBeyondTheWidthIsDropped)
{
    Fresh f(10);
    std::string out = capture_output([] {
        set_width(30);
        emit<"%s">(std::string(20, 'a').c_str());
        set_indent(true);  // column 21
        set_width(10);
        emit<" bb ccc dddd eeeee\n">();
    });
    // Every line fits the width, and the text goes on at column 1.
    std::string expected = std::string(20, 'a') + "\nbb ccc\ndddd eeeee\n";
    EXPECT_EQ(out, expected);
}

TEST(OutputFormatter, IndentAtTheWidthStillEnds)
{
    Fresh f(6);
    std::string out = capture_output([] {
        emit<"abcde">();
        set_indent(true);  // column 6: one character per continuation line
        emit<"xyz\n">();
    });
    EXPECT_EQ(out, "abcdex\n     y\n     z\n");
}

struct ExtraCase {
    int code;
    const char* plain;
    const char* inform;
};

// Plain text is taken several characters at a time: a character that needs more is
// found wherever it stands, at the start, inside or at the end of such a group.
TEST(OutputFormatter, EveryCharacterBeyondPlainTextIsFoundWhereverItStands)
{
    struct Special {
        char c;
        const char* printed;  // nullptr: the text ends there
    };
    const Special specials[] = {{'\t', " "}, {'\n', "\n"}, {'\x9b', "ae"}, {'\x7f', "\x7f"}, {'\x1f', "\x1f"},
                                {'\0', nullptr}};
    // Shorter than a group, whole groups, and groups with a remainder.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGH";
    for (size_t length : {5, 24, 29, 34}) {
        const std::string plain = alphabet.substr(0, length);
        for (const Special& special : specials) {
            for (size_t at = 0; at < plain.size(); ++at) {
                Fresh f(79);
                std::string text = plain;
                text[at] = special.c;
                const std::string expected = special.printed == nullptr
                    ? plain.substr(0, at) + "\n"
                    : plain.substr(0, at) + special.printed + plain.substr(at + 1) + "\n";
                EXPECT_EQ(capture_output([&] {
                    print_text(text.data(), text.size());
                    emit<"\n">();
                }), expected) << static_cast<int>(special.c) << " at " << at << " of " << length;
            }
        }
    }
}

TEST(OutputFormatter, ExtraCharactersWithoutAUnicodeTable)
{
    const ExtraCase cases[] = {
        {155, "ae", "@ae"}, {158, "Ae", "@AE"}, {161, "ss", "@ss"}, {162, ">>", "@>>"}, {164, "e", "@:e"},
        {169, "a", "@'a"}, {180, "Y", "@'Y"}, {181, "a", "@`a"}, {191, "a", "@^a"},
        {200, "U", "@^U"}, {201, "a", "@oa"}, {203, "o", "@\\o"}, {206, "n", "@~n"},
        {213, "c", "@cc"}, {216, "th", "@et"}, {218, "Th", "@Et"}, {219, "L", "@LL"},
        {222, "!", "@!!"}, {223, "?", "@??"}, {224, "@{0}", "@{0}"}, {230, "@{0}", "@{0}"},
        {251, "@{0}", "@{0}"},
    };
    for (const ExtraCase& c : cases) {
        Fresh f(79);
        EXPECT_EQ(capture_output([&] { emit<"%c\n">(c.code); }), std::string(c.plain) + "\n")
            << c.code;
        inform_syntax = true;
        EXPECT_EQ(capture_output([&] { emit<"%c\n">(c.code); }), std::string(c.inform) + "\n")
            << c.code;
    }
}

TEST(OutputFormatter, UnicodeTableGivesEscapes)
{
    StoryBuilder b(5, 0x800);
    b.place_unicode_table(0x100, 0x140, {0xE4, 0, 0x3B1});
    OpenStory open(b);
    std::string out = capture_output([] { emit<"%c %c %c %c\n">(155, 156, 157, 158); });
    EXPECT_EQ(out, "@{e4} oe @{3b1} Ae\n");
}

TEST(OutputFormatter, UnicodeTableNeedsThreeExtensionWords)
{
    StoryBuilder b(5, 0x800);
    b.place_unicode_table(0x100, 0x140, {0xE4});
    b.set_word(0x100, 2);  // the extension ends before the table address
    OpenStory open(b);
    EXPECT_EQ(capture_output([] { emit<"%c\n">(155); }), "ae\n");
}

TEST(OutputFormatter, UnicodeTableBeyondTheResidentPartIsReadSafely)
{
    StoryBuilder b(5, 0x1000);
    b.set_resident_size(0x200);
    b.place_unicode_table(0x100, 0xF00, {0xE9});
    b.finish();
    OpenStory open(b);
    EXPECT_EQ(capture_output([] { emit<"%c\n">(155); }), "@{e9}\n");
}

TEST(OutputFormatter, UnicodeTableIsPerStory)
{
    StoryBuilder with(5, 0x800);
    with.place_unicode_table(0x100, 0x140, {0xE4});
    {
        OpenStory open(with);
        EXPECT_EQ(capture_output([] { emit<"%c\n">(155); }), "@{e4}\n");
    }
    OpenStory open(StoryBuilder(5, 0x800));
    EXPECT_EQ(capture_output([] { emit<"%c\n">(155); }), "ae\n");
}

TEST(OutputFormatter, FatalKeepsWrittenLinesAndDropsTheUnfinishedOne)
{
    Fresh f(79);
    FatalResult r = capture_run([] {
        emit<"written\nunfinished">();
        fatal("\nFatal: game file read error\n");
    });
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.out, "written\n");
    EXPECT_EQ(r.err, "\nFatal: game file read error\n");
    EXPECT_EQ(capture_output([] { emit<"after\n">(); }), "after\n");
}

// A formatted fatal message goes to standard error whole, whatever characters its
// arguments hold, after the line sink's text has gone to the formatter; none of it
// reaches standard output.
TEST(OutputFormatter, FormattedFatalMessageKeepsEveryCharacterForStandardError)
{
    Fresh f(79);
    FatalResult r = capture_run([] {
        emit<"written\nunfinished">();
        fatal_format<"\nFatal: %s (%c%d)\n">("a\tb\x9b", 1, -7);
    });
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.out, "written\n");
    EXPECT_EQ(r.err, std::string("\nFatal: a\tb\x9b (") + '\x01' + "-7)\n");
    EXPECT_EQ(capture_output([] { emit<"after\n">(); }), "after\n");
}

// A line of the message longer than the width is kept whole as well.
TEST(OutputFormatter, FormattedFatalMessageKeepsLinesLongerThanTheWidth)
{
    Fresh f(10);
    const std::string path(30, 'p');
    FatalResult r = capture_run([&] {
        emit<"written\n">();
        fatal_format<"\nFatal: %s\nand after it\n">(path.c_str());
    });
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.out, "written\n");
    EXPECT_EQ(r.err, "\nFatal: " + path + "\nand after it\n");
}

// A message longer than the line sink keeps its first LineSink::capacity characters,
// wherever the end falls: in a string, in a number, on a character the formatter would
// treat specially (a tab, an extra character, character 0). Standard error gets the
// message up to a character 0 in what was kept.
TEST(OutputFormatter, FormattedFatalMessageLongerThanTheSinkKeepsWhatFits)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;  // whole, before it is cut
    };
    const size_t capacity = LineSink::capacity;
    const std::string nearly(capacity - 3, 'm');
    const std::string beyond(capacity + 300, 'b');
    const std::string tabbed = std::string(capacity - 2, 't') + "\t\x9b\tx";
    const long least = -9223372036854775807l - 1;
    std::string leasts;
    for (int i = 0; i < 12; ++i)
        leasts += "-9223372036854775808|";
    const std::vector<Case> cases = {
        {"numbers past the end, more than a run holds",
         [&] {
             fatal_format<"%s%ld|%ld|%ld|%ld|%ld|%ld|%ld|%ld|%ld|%ld|%ld|%ld|\n">(
                 nearly.c_str(), least, least, least, least, least, least, least, least, least, least, least, least);
         },
         nearly + leasts + "\n"},
        {"a number across the end", [&] { fatal_format<"%s%d|%c%04d\n">(nearly.c_str(), -12345, 'L', 7); },
         nearly + "-12345|L0007\n"},
        {"character 0 before the end", [&] { fatal_format<"%s%c%c%c%c|\n">(nearly.c_str(), 0x9b, 0, '\t', 'z'); },
         nearly + "\x9b" + '\0' + "\tz|\n"},
        {"extras and character 0 past the end",
         [&] { fatal_format<"%s%c%c%c%c|\n">(nearly.c_str(), '\t', 0x9b, 0x9c, 0); }, nearly + "\t\x9b\x9c" + '\0' + "|\n"},
        {"a string past the end", [&] { fatal_format<"\nFatal: %s (%d)\n">(beyond.c_str(), 5); },
         "\nFatal: " + beyond + " (5)\n"},
        {"special characters in a string across the end", [&] { fatal_format<"%s%s">(tabbed.c_str(), "end"); },
         tabbed + "end"},
        {"a literal with a tab across the end", [&] { fatal_format<"%s\tdone %02x\n">(nearly.c_str(), 0xabu); },
         nearly + "\tdone ab\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh f(79);
        FatalResult r = capture_run(c.call);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message.substr(0, capacity).c_str());
        EXPECT_EQ(capture_output([] { emit<"after\n">(); }), "after\n");
    }
}

// The tests capture standard output in a file, so the lines are held there.
TEST(OutputFormatter, HeldLinesWaitForAFlushAndTheUnfinishedLineStays)
{
    Fresh f(79);
    hold_output_lines();
    EXPECT_EQ(capture_output([] { emit<"one\ntwo\nthr">(); }), "");
    EXPECT_EQ(capture_output([] {
        flush_output();
        emit<"ee\n">();
        flush_output();
    }), "one\ntwo\nthree\n");
}

TEST(OutputFormatter, HeldLinesGoOutInOrderPastManyBlocks)
{
    Fresh f(20);
    hold_output_lines();
    std::string expected;
    std::string out = capture_output([&expected] {
        for (int i = 0; i < 20000; ++i) {
            // Wrapped as well: a break point moves text from one line to the next.
            emit<"line %d of many, wrapped\n">(i);
            expected += "line " + std::to_string(i) + " of many,\nwrapped\n";
        }
        flush_output();
    });
    EXPECT_EQ(out, expected);
    // The held lines go out a block at a time, so the buffer stays within twice a block
    // (64 KB, or 16 KB in the 16-bit build, where no allocation may pass 64 KB).
#ifdef SMALL_MEMORY_MODEL
    EXPECT_LE(formatter.buffer_size, size_t{32768});
#else
    EXPECT_LE(formatter.buffer_size, size_t{131072});
#endif
}

TEST(OutputFormatter, TextWrittenUnwrappedFollowsTheHeldLines)
{
    Fresh f(79);
    hold_output_lines();
    std::string out = capture_output([] {
        emit<"held\nrest">();
        set_width(0);
        emit<"%c">(0);
        print_text("\0raw\n", 5);
        set_width(79);  // writes the unfinished line
        emit<"\nlast\n">();
        flush_output();
    });
    EXPECT_EQ(out, std::string("held\n\0\0raw\nrest\nlast\n", 21));
}

TEST(OutputFormatter, FatalWritesTheHeldLinesAndDropsTheUnfinishedOne)
{
    Fresh f(79);
    hold_output_lines();
    FatalResult r = capture_run([] {
        emit<"first\nsecond\nunfinished">();
        fatal("\nFatal: game file read error\n");
    });
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.out, "first\nsecond\n");
    EXPECT_EQ(r.err, "\nFatal: game file read error\n");
}

std::string repeated(const std::string& text, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// Lines that fit are taken from the line sink whole, on the word of the line feeds its
// literals put there; a line that meets the width is broken as any other. Each case
// starts on a line that already holds some text (handed over by flush_output), so the
// first line has less room than the others.
TEST(OutputFormatter, LinesTakenWholeEndAndBreakAsAnyOther)
{
    struct Case {
        const char* name;
        void (*calls)();
        const char* expected;
    };
    const Case cases[] = {
        {"a first line that fills the rest of the width exactly",
         [] { emit<"defghij\n0123456789\n">(); }, "abcdefghij\n0123456789\n"},
        {"a first line one longer than the rest of the width",
         [] { emit<"defghijk\n0123456789\n">(); }, "abcdefghij\nk\n0123456789\n"},
        {"a later line of the width exactly, then one longer",
         [] {
             emit<"\n">();
             emit<"0123456789\n">();
             emit<"01234567890\n">();
             emit<"z\n">();
         },
         "abc\n0123456789\n0123456789\n0\nz\n"},
        {"a later line one longer with a space to break at",
         [] { emit<"\n01234 6789x\n">(); }, "abc\n01234\n6789x\n"},
        // A line longer than the width goes to the formatter as its line feed is counted:
        // the lines before it and after it are still taken whole.
        {"lines that fit around two longer ones, one after the other",
         [] {
             emit<"\n">();
             emit<"0123\n">();
             emit<"01234 6789x\n">();
             emit<"%s\n">("0123456789ab");
             emit<"5678\n">();
             emit<"0123456789\n">();
         },
         "abc\n0123\n01234\n6789x\n0123456789\nab\n5678\n0123456789\n"},
        {"a longer line with more of its literal after its line feed",
         [] {
             emit<"\n0123456789x\nab">();
             emit<"c\n">();
         },
         "abc\n0123456789\nx\nabc\n"},
        // A line feed inside a %s is not counted: the line after it is measured from it.
        {"a line feed of a %s after the last counted one",
         [] {
             emit<"\n%s">("012\n3456");
             flush_output();
             emit<"789012\n">();
         },
         "abc\n012\n3456789012\n"},
        {"a line feed of a %c in a line that seems too long",
         [] { emit<"\n0123%c5678901\n">('\n'); }, "abc\n0123\n5678901\n"},
        {"an unfinished line of the width exactly, then one more character",
         [] {
             emit<"\n0123456789">();
             flush_output();
             emit<"x\n">();
         },
         "abc\n0123456789\nx\n"},
    };
    for (const Case& c : cases) {
        Fresh f(10);
        EXPECT_EQ(capture_output([&] {
                      emit<"abc">();
                      flush_output();
                      c.calls();
                  }),
                  c.expected)
            << c.name;
    }
}

// The sink fills up wherever a line stands: a line feed that is its last character or
// the first of the next sinkful, and a line longer than the width that starts in one
// sinkful and ends in the next, end and break exactly where they would otherwise.
TEST(OutputFormatter, LinesAcrossTheSinksEdge)
{
    // Lines of 31 characters and a line feed fill all but 64 characters of the sink.
    const size_t lines = LineSink::capacity / 32 - 2;
    const std::string short_line(31, 's');
    for (int shift = -2; shift <= 2; ++shift) {
        // The last line's line feed lands at the sink's end, shifted.
        const std::string last(static_cast<size_t>(63 + shift), 'q');
        {
            Fresh f(79);
            EXPECT_EQ(capture_output([&] {
                          for (size_t i = 0; i < lines; ++i)
                              emit<"%s\n">(short_line.c_str());
                          emit<"%s\nafter\n">(last.c_str());
                      }),
                      repeated(short_line + "\n", lines) + last + "\nafter\n")
                << shift;
        }
        {
            // One more than the width: broken where there is no space.
            Fresh f(static_cast<int>(last.size()) - 1);
            EXPECT_EQ(capture_output([&] {
                          for (size_t i = 0; i < lines; ++i)
                              emit<"%s\n">(short_line.c_str());
                          emit<"%s\nafter\n">(last.c_str());
                      }),
                      repeated(short_line + "\n", lines) + last.substr(0, last.size() - 1) + "\nq\nafter\n")
                << shift;
        }
    }
    // Units of four letters and a space: 16 fill a line of 79 exactly, and the space
    // that meets the width ends the line and vanishes. A line of 40 units starts in
    // each place in the last 80 characters of the sink.
    const std::string line(63, 'l');
    const std::string full_line = repeated("aaaa ", 16).substr(0, 79);
    for (size_t start = LineSink::capacity - 80; start < LineSink::capacity; ++start) {
        Fresh f(79);
        const std::string before(start % 64, 'b');
        EXPECT_EQ(capture_output([&] {
                      for (size_t i = 0; i < start / 64; ++i)
                          emit<"%s\n">(line.c_str());
                      emit<"%s\n">(before.c_str());
                      for (int unit = 0; unit < 40; ++unit)
                          emit<"aaaa ">();
                      emit<"\n">();
                  }),
                  repeated(line + "\n", start / 64) + before + "\n" + full_line + "\n" + full_line + "\n" +
                      repeated("aaaa ", 8) + "\n")
            << start;
    }
}

// A reset (between the programs that tests and fuzz targets run in one process) drops
// all that the line sink holds for the next program: text waiting, the line feeds
// counted in it, a message spelt past its capacity. The next program's lines come out
// alone, broken where they would be from a fresh start.
TEST(OutputFormatter, AResetEmptiesTheLineSink)
{
    struct Case {
        const char* name;
        std::function<void()> left;
    };
    const std::string filler(LineSink::capacity - 4, 'm');
    const std::vector<Case> cases = {
        {"a counted line and an unfinished one", [] { emit<"old\nx">(); }},
        {"a message past the capacity",
         [&] {
             line_sink.message = true;
             emit<"%s%d|%d">(filler.c_str(), -12345, 678);
         }},
    };
    for (const Case& c : cases) {
        Fresh f(10);
        c.left();
        reset_formatter();
        set_width(10);
        EXPECT_EQ(capture_output([] {
                      emit<"01234 6789x\n">();
                      emit<"ab\n">();
                  }),
                  "01234\n6789x\nab\n")
            << c.name;
    }
}

} // namespace
