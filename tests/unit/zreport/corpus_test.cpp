// Real Infocom stories, when the build names a folder of them (ZTOOLS_CORPUS_DIR): zreport and
// zreport -a must succeed on each, agree with the header bytes, and decode readable text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"
#include "real_files.h"
#include "zreport_main.h"

namespace {

namespace fs = std::filesystem;

// Lists the stories with extensions ".z1" to ".z8", sorted by path. The length test comes first
// because it guards the two indexed characters. A folder that can't be opened gives an empty list.
std::vector<std::string> corpus_stories()
{
    std::vector<std::string> stories;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(ZTOOLS_CORPUS_DIR, error)) {
        std::string extension = entry.path().extension().string();
        if (extension.size() == 3 && extension[1] == 'z' && extension[2] >= '1' && extension[2] <= '8')
            stories.push_back(entry.path().string());
    }
    std::sort(stories.begin(), stories.end());
    return stories;
}

// This has to be a macro: GTEST_SKIP returns from the function it is expanded in, so inside a
// helper function it would end only the helper and the test would go on.
#define SKIP_WITHOUT_CORPUS(stories)                                                       \
    if ((stories).empty())                                                                 \
    GTEST_SKIP() << no_corpus_message()

// The digits are a minimum width: 0x4b5 with 4 gives "04b5", and a value that needs more digits is
// printed whole.
std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// Returns the rest of the line that starts with the label. The newline put in front of the label
// keeps it from matching in the middle of a line. A missing label gives a marker text that names
// it, so the comparison fails with a readable message.
std::string line_after(const std::string& out, const std::string& label)
{
    size_t at = out.find("\n" + label);
    if (at == std::string::npos)
        return "<no " + label + ">";
    // One more than the label's length, for the newline that was searched with it.
    at += label.size() + 1;
    return out.substr(at, out.find('\n', at) - at);
}

TEST(Corpus, HeaderReportAgreesWithTheHeaderBytes)
{
    std::vector<std::string> stories = corpus_stories();
    SKIP_WITHOUT_CORPUS(stories);
    for (const std::string& path : stories) {
        const std::string bytes = read_file(path);
        // The lambdas below index the bytes unchecked, up to 0x29, so a file shorter than the
        // 64-byte header must stop the test here.
        ASSERT_GE(bytes.size(), 64u) << path;
        // The step through unsigned char matters where char is signed: a byte of 0x80 would
        // otherwise widen to a huge unsigned value.
        auto byte = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
        // Story words are big-endian: bytes 0x12 and 0x34 give 0x1234.
        auto word = [&](size_t at) { return byte(at) << 8 | byte(at + 1); };
        const unsigned version = byte(0);
        // Width 0 turns wrapping off, so a value stays on its label's line, where line_after can
        // read it whole.
        RunResult r = run_in_process(run_zreport, "zreport", {"-w", "0", path});
        ASSERT_EQ(r.status, 0) << path << r.err;
        EXPECT_EQ(r.err, "") << path;
        EXPECT_EQ(line_after(r.out, "Z-code version:           "), std::to_string(version)) << path;
        EXPECT_EQ(line_after(r.out, "Release number:           "), std::to_string(word(2))) << path;
        EXPECT_EQ(line_after(r.out, "Size of resident memory:  "), hex(word(4), 4)) << path;
        EXPECT_EQ(line_after(r.out, "Dictionary address:       "), hex(word(8), 4)) << path;
        EXPECT_EQ(line_after(r.out, "Object table address:     "), hex(word(0x0A), 4)) << path;
        EXPECT_EQ(line_after(r.out, "Global variables address: "), hex(word(0x0C), 4)) << path;
        EXPECT_EQ(line_after(r.out, "Size of dynamic memory:   "), hex(word(0x0E), 4)) << path;
        EXPECT_EQ(line_after(r.out, "Serial number:            "), bytes.substr(0x12, 6)) << path;
        EXPECT_EQ(line_after(r.out, "Abbreviations address:    "), hex(word(0x18), 4)) << path;
        // The header stores the file length divided by a scale that grows with the version. In
        // version 5 a stored 0x0400 means 0x1000 bytes and prints as "01000".
        const unsigned scale = version <= 3 ? 2 : version <= 5 ? 4 : 8;
        EXPECT_EQ(line_after(r.out, "File size:                "), hex(word(0x1A) * scale, 5)) << path;
        EXPECT_EQ(line_after(r.out, "Checksum:                 "), hex(word(0x1C), 4)) << path;
        if (version == 6) {
            // Version 6 stores a packed address here: four times the word, plus eight times the
            // routines offset at 0x28. Other versions hold a plain byte address.
            EXPECT_EQ(line_after(r.out, "Main routine address:     "), hex(word(6) * 4 + word(0x28) * 8, 5)) << path;
        } else {
            EXPECT_EQ(line_after(r.out, "Start PC:                 "), hex(word(6), 4)) << path;
        }
        // Infocom's serials begin with 8: never an Inform version line.
        EXPECT_EQ(r.out.find("Inform Version"), std::string::npos) << path;
        // With wrapping on, the same report succeeds and no line is longer than the width.
        RunResult wrapped = run_in_process(run_zreport, "zreport", {path});
        EXPECT_EQ(wrapped.status, 0) << path;
        size_t start = 0;
        // The newline is at end, so end - start is the line's length without it.
        for (size_t end; (end = wrapped.out.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 79u) << path;
    }
}

TEST(Corpus, AbbreviationsDecodeToReadableText)
{
    std::vector<std::string> stories = corpus_stories();
    SKIP_WITHOUT_CORPUS(stories);
    for (const std::string& path : stories) {
        RunResult r = run_in_process(run_zreport, "zreport", {"-a", "-w", "0", path});
        ASSERT_EQ(r.status, 0) << path << r.err;
        EXPECT_EQ(r.err, "") << path;
        const std::string heading = "\n    **** Abbreviations ****\n\n";
        size_t at = r.out.find(heading);
        ASSERT_NE(at, std::string::npos) << path;
        at += heading.size();
        // Both totals run over all 96 entries, because a single short abbreviation may be mostly
        // punctuation. The check after the loop multiplies instead of dividing: 700 letters in
        // 1000 characters give 7000 > 6000 and pass.
        size_t letters = 0, characters = 0;
        for (int i = 0; i < 96; ++i) {
            char marker[32];
            std::snprintf(marker, sizeof marker, "[%2d] \"", i);
            ASSERT_EQ(r.out.compare(at, std::strlen(marker), marker), 0) << path << " entry " << i;
            at += std::strlen(marker);
            char next[32];
            // An entry ends where its closing quote, a newline and the next marker stand together.
            // Searching for a lone quote would cut short a text that contains one.
            std::snprintf(next, sizeof next, "\"\n[%2d] \"", i + 1);
            // Entry 95 has no marker after it, so its text is taken to end before the last two
            // characters of the output. The check after the loop confirms that these are the quote
            // and the newline.
            size_t end = i < 95 ? r.out.find(next, at) : r.out.size() - 2;
            ASSERT_NE(end, std::string::npos) << path << " entry " << i;
            std::string text = r.out.substr(at, end - at);
            EXPECT_FALSE(text.empty()) << path << " entry " << i;
            for (unsigned char c : text) {
                EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << path << " entry " << i << ": " << text;
                letters += std::isalpha(c) ? 1 : 0;
                ++characters;
            }
            // Skips the quote and the newline, which leaves at on the next marker, where the
            // comparison at the top of the loop expects it.
            at = end + 2;
        }
        EXPECT_EQ(r.out.substr(r.out.size() - 2), "\"\n") << path;
        // Abbreviations are mostly words.
        EXPECT_GT(letters * 10, characters * 6) << path;
        // The wrapped listing succeeds too.
        EXPECT_EQ(run_in_process(run_zreport, "zreport", {"-a", path}).status, 0) << path;
    }
}

// Gives all stories to one run of the built program, so state left over from one story would show
// up in the next. The other tests here call the report within the test process, one story at a
// time.
TEST(Corpus, TheProgramItselfSucceedsOnEveryStory)
{
    std::vector<std::string> stories = corpus_stories();
    SKIP_WITHOUT_CORPUS(stories);
    std::vector<std::string> args{"-a"};
    args.insert(args.end(), stories.begin(), stories.end());
    RunResult r = run_program(tool_path("zreport"), args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    size_t reports = 0;
    // Stepping one character past a match keeps find from returning it again.
    for (size_t at = 0; (at = r.out.find("\nStory file is ", at)) != std::string::npos; ++at)
        ++reports;
    EXPECT_EQ(reports, stories.size());
}

} // namespace
