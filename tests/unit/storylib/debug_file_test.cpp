/*
 * Checks the reader of XML debug files against a small sample story. The tests put a file together
 * from record helpers, write it to a scratch directory, and run read_debug_file and then
 * check_debug_file while the story is open. capture_run turns a fatal exit into a result that
 * holds the status and the output, so a test can go on after it. What was read stays in the global
 * debug_file, which the look-up functions answer from and which each test clears when it ends.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "debug_file.h"
#include "debug_file_writer.h"
#include "debug_xml.h"
#include "fatal.h"
#include "program_runner.h"
#include "story_builder.h"
#include "story_session.h"

namespace {

// The sample story is 0xA00 bytes, its globals table at 0x400, one routine at 0x800.
const StoryBuilder& story()
{
    // Built on the first call and kept, so the references to it and to its bytes stay valid for
    // the whole program.
    static const StoryBuilder built = sample_story(5);
    return built;
}

// Reads the text as a debug file and checks it against the open sample story.
FatalResult read_and_check(const std::string& text)
{
    ScratchDir dir;
    write_file(dir.file("gameinfo.dbg"), text);
    // The story has to be open before the check, which compares addresses with its length and its
    // globals table. This object ends with the function, while debug_file keeps the records for
    // the caller to look at.
    OpenStory open(story());
    FatalResult result = capture_run([&] {
        read_debug_file(dir.file("gameinfo.dbg").c_str());
        check_debug_file();
    });
    return result;
}

// Clears the global debug_file at the end of a test, also when a failed ASSERT returns early. The
// tests declare it first, so it is destroyed last.
struct DebugFileGone {
    ~DebugFileGone() { clear_debug_file(); }
};

// One good file with irregular spots on purpose: local 2 and global 0x400 are each named twice,
// Main's sequence points are out of address order, and the constant Unknown has blanks in place of
// a value. The helpers put names in as they stand, so the names that need entities are already
// escaped here. The two source paths use different separators, and their look-ups must give the
// last part of either.
const std::string good_records =
    debug_source(0, "/home/author/games/lantern.inf") + debug_source(1, "C:\\Inform\\lib\\Parser") +
    debug_routine("Main", 0x800, 0x10,
                  debug_local("c", 1) + debug_local("earlier", 2) + debug_local("x&amp;y", 2) + debug_point(0x805, 1, 7) +
                      debug_point(0x801, 0, 42)) +
    debug_routine("Second", 0x810, 4) + debug_global("score", 0x404) + debug_global("sys__glob0", 0x400) +
    debug_global("location", 0x400) + debug_named("object", "Lantern", 2) + debug_named("class", "Gadget", 3) +
    debug_named("attribute", "light", 2) + debug_named("property", "sheen", 5) +
    debug_named("action", "##Look", 0) + debug_named("fake-action", "##LetGo", 4096) +
    debug_array("buffer", 0x300, 0x10) + debug_named("constant", "Negative", -5) +
    "<constant><identifier>Unknown</identifier>     </constant>" +
    debug_named("object", "a&lt;b&gt;&quot;&apos;&#65;&#x42;&#233;&amp;", 1) +
    "<story-file-section><type>header</type><address>0</address><end-address>64</end-address>"
    "</story-file-section>";

}  // namespace

TEST(DebugFile, ReadsEveryKindOfRecordAndAnswersTheLookUps)
{
    DebugFileGone gone;
    ScratchDir dir;
    write_file(dir.file("gameinfo.dbg"), debug_file_text(story().bytes, good_records));
    OpenStory open(story());
    // The same two steps as in read_and_check, written out here so that the story is still open
    // during the look-ups below.
    FatalResult result = capture_run([&] {
        read_debug_file(dir.file("gameinfo.dbg").c_str());
        check_debug_file();
    });
    ASSERT_FALSE(result.failed) << result.err;
    EXPECT_EQ(result.out, "");

    ASSERT_EQ(debug_file.routines.size(), 2u);
    const DebugRoutine* main = debug_routine_at(0x800);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->name, "Main");
    EXPECT_EQ(main->byte_count, 0x10u);
    // Locals are numbered from 1; a number without a name gives null, as 3 does below.
    EXPECT_STREQ(debug_local_name(*main, 1), "c");
    EXPECT_STREQ(debug_local_name(*main, 2), "x&y");  // a local named twice: the later name
    EXPECT_EQ(main->locals.size(), 2u);
    EXPECT_EQ(debug_local_name(*main, 3), nullptr);
    // Sequence points in address order, whatever order the file gave them.
    ASSERT_EQ(main->points.size(), 2u);
    EXPECT_EQ(main->points[0].address, 0x801u);
    const DebugSequencePoint* point = debug_point_at(*main, 0x805);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->line, 7u);
    EXPECT_STREQ(debug_source_name(point->file_index), "Parser");
    EXPECT_STREQ(debug_source_name(0), "lantern.inf");
    EXPECT_EQ(debug_source_name(2), nullptr);
    // A sequence point is found only by its exact address: 0x802 lies between the points at 0x801
    // and 0x805 and gives null rather than the nearer one.
    EXPECT_EQ(debug_point_at(*main, 0x802), nullptr);
    // Likewise a routine is found only by its first address; 0x801 is inside Main and still gives
    // null.
    EXPECT_EQ(debug_routine_at(0x801), nullptr);
    ASSERT_NE(debug_routine_at(0x810), nullptr);

    // Globals by number from the story's globals table; a name given twice is the later one.
    EXPECT_STREQ(debug_global_name(0), "location");
    // Globals are two-byte words, so address 0x404 in the table at 0x400 is number (0x404 - 0x400)
    // / 2 = 2.
    EXPECT_STREQ(debug_global_name(2), "score");
    EXPECT_EQ(debug_global_name(1), nullptr);
    EXPECT_STREQ(debug_object_name(2), "Lantern");
    EXPECT_STREQ(debug_object_name(3), "Gadget");  // a class is an object too
    // The five named entities and both kinds of character reference are resolved: &#65; is A and
    // &#x42; is B. Character 233 lies outside ASCII and becomes a question mark.
    EXPECT_STREQ(debug_object_name(1), "a<b>\"'AB?&");
    EXPECT_EQ(debug_object_name(4), nullptr);
    EXPECT_STREQ(debug_attribute_name(2), "light");
    EXPECT_STREQ(debug_property_name(5), "sheen");
    // The look-up leaves out the ## that the file puts before action names. Fake actions answer
    // through the same function, here with number 4096.
    EXPECT_STREQ(debug_action_name(0), "Look");
    EXPECT_STREQ(debug_action_name(4096), "LetGo");
    EXPECT_EQ(debug_action_name(1), nullptr);
    ASSERT_EQ(debug_file.arrays.size(), 1u);
    EXPECT_EQ(debug_file.arrays[0].address, 0x300u);
    ASSERT_EQ(debug_file.constants.size(), 1u);  // the one without a value is left out
    EXPECT_EQ(debug_file.constants[0].value, -5);
}

TEST(DebugFile, LongNamesAreCutAndOtherXmlFormsAreRead)
{
    DebugFileGone gone;
    // Far longer than the reader keeps: the name must come back cut to longest_debug_name
    // characters, without the file being refused.
    const std::string long_name(1000, 'n');
    // Blanks, comments, a declaration, a CDATA section, single quotes and empty elements.
    const std::string records = "\n  <!-- a comment with <tags> -->\n" + debug_routine(long_name, 0x800, 8) +
                                "<object>\n <identifier><![CDATA[Odd]]]>name</identifier>\n <value>7</value>"
                                "<empty/><empty a='1' /></object>\n" + debug_source(0, "game.inf");
    std::string text = debug_file_text(story().bytes, records);
    // Searching for the root's start tag puts the document type after whatever the helper writes
    // in front of the root.
    text.insert(text.find("<inform-story-file"), "<!DOCTYPE inform-story-file>\n");
    FatalResult result = read_and_check(text);
    ASSERT_FALSE(result.failed) << result.err;
    ASSERT_EQ(debug_file.routines.size(), 1u);
    EXPECT_EQ(debug_file.routines[0].name, std::string(longest_debug_name, 'n'));
    // The CDATA section ends at the first "]]>", so of the three closing brackets one belongs to
    // the text: "Odd]". The plain text after the section is joined to it.
    EXPECT_STREQ(debug_object_name(7), "Odd]name");
}

TEST(DebugFile, DamagedFilesEndWithAClearMessage)
{
    DebugFileGone gone;
    // message is a piece of the expected error text. The pieces that begin with a colon leave out
    // the byte position in front of it, so a case does not depend on the length of the text the
    // helpers produce.
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const std::vector<uint8_t>& bytes = story().bytes;
    std::vector<uint8_t> other = bytes;
    other[0x12] = '9';  // another serial: another story
    // The numbers sit close to the limits. Far ends at 0x9F0 + 0x20 = 0xA10 and big at 0x900 +
    // 0x200 = 0xB00, both past 0xA00. The table has 240 words, so 0x400 + 480 is the first address
    // behind it, and 0x401 falls between two words. A routine of 4 bytes at 0x800 ends before
    // 0x804, so a point there is outside. Routine One is empty, yet a second routine at its
    // address still counts as inside it.
    const Case cases[] = {
        {"another story's file", debug_file_text(other, ""), "\nFatal: debug file does not belong to this story\n"},
        {"no prefix",
         "<inform-story-file>" + debug_routine("R", 0x800, 4) + "</inform-story-file>",
         ": no story-file-prefix\n"},
        {"a prefix that is not base64", "<inform-story-file><story-file-prefix>BQ*A</story-file-prefix></inform-story-file>",
         ": a story-file-prefix that is not base64\n"},
        {"a routine past the story", debug_file_text(bytes, debug_routine("Far", 0x9F0, 0x20)),
         "\nFatal: debug file damaged: routine Far lies past the end of the story\n"},
        {"an address past any story", debug_file_text(bytes, debug_routine("Huge", 0x80000, 1)),
         ": an address past the largest story\n"},
        {"an array past the story", debug_file_text(bytes, debug_array("big", 0x900, 0x200)),
         "\nFatal: debug file damaged: array big lies past the end of the story\n"},
        {"a global outside the table", debug_file_text(bytes, debug_global("odd", 0x401)),
         "\nFatal: debug file damaged: global variable odd lies outside the globals table\n"},
        {"a global past the table", debug_file_text(bytes, debug_global("far", 0x400 + 480)),
         "global variable far lies outside the globals table\n"},
        {"a local index of 16", debug_file_text(bytes, debug_routine("R", 0x800, 4, debug_local("x", 16))),
         ": a local variable's index outside 1 to 15\n"},
        {"a local index of 0", debug_file_text(bytes, debug_routine("R", 0x800, 4, debug_local("x", 0))),
         ": a local variable's index outside 1 to 15\n"},
        {"a routine inside another",
         debug_file_text(bytes, debug_routine("Outer", 0x800, 0x10) + debug_routine("Inner", 0x808, 4)),
         "\nFatal: debug file damaged: routine Inner begins inside routine Outer\n"},
        {"two routines at one address",
         debug_file_text(bytes, debug_routine("One", 0x800, 0) + debug_routine("Two", 0x800, 4)),
         "routine Two begins inside routine One\n"},
        {"a sequence point outside its routine",
         debug_file_text(bytes, debug_source(0, "a.inf") + debug_routine("R", 0x800, 4, debug_point(0x804, 0, 1))),
         ": a sequence point outside its routine\n"},
        {"a source that is not listed",
         debug_file_text(bytes, debug_routine("R", 0x800, 4, debug_point(0x801, 3, 1))),
         "\nFatal: debug file damaged: routine R names a source file it does not list\n"},
        {"an unknown entity", debug_file_text(bytes, debug_named("object", "a&nbsp;b", 1)), ": an unknown entity\n"},
        {"an entity without its end", debug_file_text(bytes, debug_named("object", "a&amp b", 1)),
         ": an entity without its ';'\n"},
        {"a character reference that is not a number", debug_file_text(bytes, debug_named("object", "&#12a;", 1)),
         ": a character reference that is not a number\n"},
        {"a value that is not a number", debug_file_text(bytes, "<object><identifier>o</identifier><value>1x</value></object>"),
         ": a number that is not a number\n"},
        {"a value out of range", debug_file_text(bytes, debug_named("object", "o", 0x7FFFFFFFL + 1)),
         ": a value out of range\n"},
        {"a number beyond 32 bits", debug_file_text(bytes, "<object><identifier>o</identifier><value>99999999999</value></object>"),
         ": a number out of range\n"},
        {"a record without its value", debug_file_text(bytes, "<object><identifier>o</identifier></object>"),
         ": a name without its value\n"},
        {"a record without its identifier", debug_file_text(bytes, "<object><value>1</value></object>"),
         ": a record without its identifier\n"},
        {"a mismatched end tag", debug_file_text(bytes, "<object><identifier>o</value></object>"),
         ": an end tag that does not match its start tag\n"},
        {"another root", "<story><story-file-prefix>AA==</story-file-prefix></story>", ": not an inform-story-file\n"},
        {"an empty file", "", ": not an inform-story-file\n"},
        {"nonsense", "just words", "damaged at byte 1: text outside the root element\n"},
        {"a second root", debug_file_text(bytes, "") + "<inform-story-file></inform-story-file>",
         ": a second root element\n"},
        {"nesting without end", debug_file_text(bytes, "<a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a>"),
         ": elements nested too deeply\n"},
        {"a tag without a name", debug_file_text(bytes, "< object>"), ": a damaged tag\n"},
        {"an attribute without quotes", debug_file_text(bytes, "<source index=0>"),
         ": an attribute value without quotes\n"},
        {"a document type with declarations", "<!DOCTYPE x [ <!ENTITY a 'b'> ]><inform-story-file/>",
         ": a document type with declarations of its own\n"},
        {"an unended comment", "<!-- <inform-story-file/>", ": the file ends inside a comment\n"},
    };
    for (const Case& c : cases) {
        FatalResult result = read_and_check(c.text);
        EXPECT_TRUE(result.failed) << c.what;
        EXPECT_EQ(result.status, failure_status) << c.what;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
        // rfind with position 0 can match only at the start, so this requires the error text to
        // begin with the prefix, while the check before it accepts the message anywhere.
        EXPECT_EQ(result.err.rfind("\nFatal: ", 0), 0u) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.what;
    }
}

TEST(DebugFile, EveryCutOfAGoodFileEndsCleanly)
{
    DebugFileGone gone;
    const std::string text = debug_file_text(story().bytes, good_records);
    // Every length short of the root's end tag leaves something open.
    const size_t root_end = text.rfind("</inform-story-file>");
    // Tries every seventh length from 0, the empty file, up to at most the start of the root's end
    // tag. Each must fail with a byte position, never with a message from the comparison with the
    // story.
    for (size_t length = 0; length <= root_end; length += 7) {
        FatalResult result = read_and_check(text.substr(0, length));
        ASSERT_TRUE(result.failed) << length;
        EXPECT_EQ(result.err.rfind("\nFatal: debug file damaged at byte ", 0), 0u) << length << ": " << result.err;
    }
    // The whole text is accepted, so the failures above come from the cuts and not from the
    // records.
    EXPECT_FALSE(read_and_check(text).failed);
}

TEST(DebugFile, MissingAndOversizedFilesAreRefused)
{
    DebugFileGone gone;
    ScratchDir dir;
    // No story is open in this test, so both refusals have to come before the reader needs one.
    FatalResult missing = capture_run([&] { read_debug_file(dir.file("none.dbg").c_str()); });
    EXPECT_TRUE(missing.failed);
    EXPECT_EQ(missing.err, "\nFatal: debug file not found\n");

    // A sparse file one byte over the limit: refused before anything is read.
    const std::string big = dir.file("big.dbg");
    std::FILE* file = std::fopen(big.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Seeking to the limit and writing one byte there gives a length of largest_debug_file + 1.
    // The skipped part is never written, so the test stays quick even though the limit is large.
    std::fseek(file, static_cast<long>(largest_debug_file), SEEK_SET);
    std::fputc('x', file);
    std::fclose(file);
    FatalResult oversized = capture_run([&] { read_debug_file(big.c_str()); });
    EXPECT_TRUE(oversized.failed);
    EXPECT_EQ(oversized.err, "\nFatal: debug file too large\n");
}
