/*
 * Builds stories with small object tables and checks how they are measured, listed and drawn as a
 * tree. The helpers describe the objects and place the property tables, OpenStory makes the result
 * the current story, and the code under test then reads it from there, not from an argument. The
 * position of the property tables matters in most tests, because the number of objects is not
 * stored but worked out from where the first property table begins. Damaged links and tables must
 * still give output that ends.
 */
#include <gtest/gtest.h>

#include "inform_names.h"
#include "object_table.h"
#include "program_runner.h"
#include "story_file.h"
#include "story_session.h"

namespace {

constexpr uint32_t object_table_address = 0x100;

// Objects count from 1, so the base is one entry short of the real start. The property defaults
// take 62 bytes up to version 3 and 126 after it, giving 62 - 9 = 53 and 126 - 14 = 112. Asking
// for one object more than exists gives the first address after the entries, which the tests use
// for the property tables.
uint32_t version_entry(int version, uint32_t object)
{
    return version <= 3 ? object_table_address + 53 + 9 * object : object_table_address + 112 + 14 * object;
}

// Object 1 holds objects 2 and 3; object 3 has no short name and no properties.
std::vector<ObjectSpec> three_objects(int version)
{
    std::vector<ObjectSpec> objects(3);
    // Attribute 0 is the top bit of the first byte. 0x10 is bit 3 of byte 0, and 0x02 is bit 6 of
    // byte 1, 8 + 6 = 14.
    objects[0].attributes = {0x10, 0x02};  // attributes 3 and 14
    objects[0].child = 2;
    objects[0].name = "room";
    if (version <= 3)
        objects[0].properties = {{7, {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}}, {2, {0x01}}};
    else
        objects[0].properties = {{7, {0x12, 0x34, 0x56}}, {2, {0x01}}};
    // A parent links only to its first child. Object 3 is reached from object 1 through the
    // sibling link of object 2.
    objects[1].parent = 1;
    objects[1].sibling = 3;
    objects[1].name = "lamp";
    objects[1].properties = {{5, {0xaa, 0xbb}}};
    objects[2].parent = 1;
    return objects;
}

// The property tables follow the three entries directly, as compilers place them.
StoryBuilder object_story(int version)
{
    StoryBuilder story(version, 0x800);
    story.place_objects(object_table_address, {}, three_objects(version), version_entry(version, 4));
    story.finish();
    return story;
}

uint32_t property_table(const StoryBuilder& story, uint32_t object)
{
    // The property address is the last word of an entry. Before it come 4 attribute bytes and 3
    // link bytes in version 3, or 6 attribute bytes and 3 link words in version 5.
    uint32_t entry = version_entry(story.version, object);
    return story.word_at(entry + (story.version <= 3 ? 7 : 12));
}

}  // namespace

TEST(ObjectTable, EntryAddressesFollowTheVersionLayout)
{
    for (int version : {3, 5}) {
        OpenStory open(object_story(version));
        // Object 200 does not exist in this story: the address is plain arithmetic and does not
        // depend on the object count.
        for (uint32_t object : {1u, 2u, 200u})
            EXPECT_EQ(entry_address(object), version_entry(version, object)) << "version " << version;
    }
}

TEST(ObjectTable, MeasureFindsEntriesAndPropertyData)
{
    for (int version : {3, 5}) {
        StoryBuilder story = object_story(version);
        OpenStory open(story);
        ObjectLayout layout = measure_objects();
        EXPECT_EQ(layout.object_table_start, object_table_address);
        // In version 3 the entries start at 0x13E and the first property table at 0x159, and 27
        // bytes hold 3 entries of 9.
        EXPECT_EQ(layout.object_count, 3u) << "version " << version;
        EXPECT_EQ(layout.object_entries_end, version_entry(version, 4) - 1);
        EXPECT_EQ(layout.property_data_start, version_entry(version, 4));
        // Object 3's table is the highest: a length byte 0 and at once the size byte 0.
        uint32_t highest = property_table(story, 3);
        EXPECT_EQ(story.byte_at(highest + 1), 0);
        EXPECT_EQ(layout.property_data_end, highest + 1) << "version " << version;
    }
}

TEST(ObjectTable, PropertyAddressZeroEndsTheCount)
{
    // Entries of zeros after the objects: the first one's property address 0 ends the count
    // with that entry.
    StoryBuilder story(3, 0x800);
    story.place_objects(object_table_address, {}, three_objects(3), 0x400);
    story.finish();
    OpenStory open(story);
    ObjectLayout layout = measure_objects();
    // The entry with address 0 is itself counted, hence 4 for three real objects. Its 0 is also
    // lower than the real tables at 0x400, so it becomes the start of the property data.
    EXPECT_EQ(layout.object_count, 4u);
    EXPECT_EQ(layout.property_data_start, 0u);
}

TEST(ObjectTable, ObjectReportVersion3)
{
    StoryBuilder story = object_story(3);
    OpenStory open(story);
    std::string expected =
        "\n    **** Objects ****\n\n"
        "  Object count = 3\n"
        "\n  1. Attributes: 3, 14\n"
        "     Parent object:   0  Sibling object:   0  Child object:   2\n";
    char line[80];
    // The address is taken from the built story, so the expected text does not depend on how long
    // the encoded names are.
    std::snprintf(line, sizeof line, "     Property address: %04x\n", property_table(story, 1));
    expected += line;
    expected +=
        "         Description: \"room\"\n"
        "          Properties:\n"
        "              [ 7] 12 34 56 78 9a bc \n"
        "              [ 2] 01 \n"
        "\n  2. Attributes: None\n"
        "     Parent object:   1  Sibling object:   3  Child object:   0\n";
    std::snprintf(line, sizeof line, "     Property address: %04x\n", property_table(story, 2));
    expected += line;
    expected +=
        "         Description: \"lamp\"\n"
        "          Properties:\n"
        "              [ 5] aa bb \n"
        "\n  3. Attributes: None\n"
        "     Parent object:   1  Sibling object:   0  Child object:   0\n";
    std::snprintf(line, sizeof line, "     Property address: %04x\n", property_table(story, 3));
    expected += line;
    // An object without a name still gets its quotes, and one without properties still gets the
    // heading with no lines below it.
    expected +=
        "         Description: \"\"\n"
        "          Properties:\n";
    EXPECT_EQ(capture_output([] { report_objects(false); }), expected);
}

TEST(ObjectTable, Version5LinksAreWordsAndAttributesReach47)
{
    StoryBuilder story(5, 0x800);
    std::vector<ObjectSpec> objects(1);
    objects[0].attributes = {0, 0, 0, 0, 0, 0x01};  // attribute 47
    // 0x1234 is 4660, too large for a byte link. The field is three wide but grows, so the number
    // is not cut, and it is printed although no such object exists.
    objects[0].parent = 0x1234;
    objects[0].name = "x";
    story.place_objects(object_table_address, {}, objects, version_entry(5, 2));
    story.finish();
    OpenStory open(story);
    std::string out = capture_output([] { report_objects(false); });
    EXPECT_NE(out.find("  1. Attributes: 47\n     Parent object: 4660  Sibling object:   0  Child object:   0\n"),
              std::string::npos)
        << out;
}

TEST(ObjectTable, PropertySizeFields)
{
    struct Case {
        int version;
        std::vector<uint8_t> table;  // from the first size field, ending with the size byte 0
        std::string expected;
    };
    std::vector<uint8_t> sixty_four(64, 0x11);
    std::string sixty_four_text;
    for (int i = 0; i < 64; ++i)
        sixty_four_text += "11 ";
    std::vector<uint8_t> long_property = {0xC5, 0x80};
    long_property.insert(long_property.end(), sixty_four.begin(), sixty_four.end());
    long_property.push_back(0);
    // Version 3 packs length and number in one byte: 0xA7 is (5 + 1) data bytes for property 7. In
    // version 5 a set top bit means a second size byte holds the length: 0xC5, 0x03 is property 5
    // with 3 bytes. Without it, bit 6 chooses between two bytes (0x45) and one (0x3F). A length of
    // 0 in the second byte, as in 0x80, stands for 64.
    const Case cases[] = {
        {3, {0xA7, 1, 2, 3, 4, 5, 6, 0}, "              [ 7] 01 02 03 04 05 06 \n"},
        {3, {0x1F, 9, 0}, "              [31] 09 \n"},
        {5, {0xC5, 0x03, 1, 2, 3, 0}, "              [ 5] 01 02 03 \n"},
        {5, {0x45, 1, 2, 0x3F, 7, 0}, "              [ 5] 01 02 \n              [63] 07 \n"},
        {5, long_property, "              [ 5] " + sixty_four_text + "\n"},
    };
    for (const Case& c : cases) {
        StoryBuilder story(c.version, 0x800);
        story.set_bytes(0x400, c.table);
        story.finish();
        OpenStory open(story, 0);
        // The address given is that of the first size byte. The list does not expect the short
        // name that comes before it in a full property table.
        EXPECT_EQ(capture_output([] { print_property_list(0x400, 0); }), c.expected) << "version " << c.version;
    }
}

TEST(ObjectTable, ObjectTree)
{
    OpenStory open(object_story(3));
    EXPECT_EQ(capture_output([] { report_object_tree(); }),
              "\n    **** Object tree ****\n\n"
              "[  1] \"room\"\n"
              " . [  2] \"lamp\"\n"
              " . [  3] \"\"\n");
}

TEST(ObjectTable, TreeDrawsDeepNestingAndRootsWithSiblings)
{
    // 1 > 2 > 3, and root 4 with a sibling 5 that is a root too: 5 shows twice.
    StoryBuilder story(3, 0x800);
    std::vector<ObjectSpec> objects(5);
    // The numbers are parent, sibling and child, in that order.
    objects[0] = {{}, 0, 0, 2, "a", {}};
    objects[1] = {{}, 1, 0, 3, "b", {}};
    objects[2] = {{}, 2, 0, 0, "c", {}};
    objects[3] = {{}, 0, 5, 0, "d", {}};
    objects[4] = {{}, 0, 0, 0, "e", {}};
    story.place_objects(object_table_address, {}, objects, version_entry(3, 6));
    story.finish();
    OpenStory open(story);
    // Every object with parent 0 starts a drawing, and a drawing also follows the sibling links of
    // its root. Object 5 therefore appears once after 4 and once in its own right.
    EXPECT_EQ(capture_output([] { report_object_tree(); }),
              "\n    **** Object tree ****\n\n"
              "[  1] \"a\"\n . [  2] \"b\"\n .  . [  3] \"c\"\n"
              "[  4] \"d\"\n[  5] \"e\"\n"
              "[  5] \"e\"\n");
}

TEST(ObjectTable, TreeOfAVersionThreeStoryWithMoreObjectsThanLinksReach)
{
    // Object links are bytes in version 3, but the count comes from the first property
    // table: 300 roots, each drawn once.
    StoryBuilder story(3, 0x2000);
    std::vector<ObjectSpec> objects(300);
    story.place_objects(object_table_address, {}, objects, version_entry(3, 301));
    story.finish();
    OpenStory open(story);
    std::string expected = "\n    **** Object tree ****\n\n";
    for (int n = 1; n <= 300; ++n) {
        char line[32];
        std::snprintf(line, sizeof line, "[%3d] \"\"\n", n);
        expected += line;
    }
    FatalResult result = capture_run([] { report_object_tree(); });
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.out, expected);
}

TEST(ObjectTable, TreeWithCycleEnds)
{
    // 1's child is 2, 2's child is 1 again, and 2's sibling is itself.
    StoryBuilder story(3, 0x800);
    std::vector<ObjectSpec> objects(2);
    objects[0] = {{}, 0, 0, 2, "a", {}};
    objects[1] = {{}, 1, 2, 1, "b", {}};
    story.place_objects(object_table_address, {}, objects, version_entry(3, 3));
    story.finish();
    OpenStory open(story);
    // Object 2 leads back to 1 and to itself, yet both are drawn once. The check for repeats has
    // to work within the drawing of one root, since a root reached as a sibling may still be drawn
    // again.
    FatalResult result = capture_run([] { report_object_tree(); });
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.out, "\n    **** Object tree ****\n\n[  1] \"a\"\n . [  2] \"b\"\n");
}

TEST(ObjectTable, HighestPropertyTableWithoutEndStopsAtTheStoryEnd)
{
    // The last property table runs to the end of the story with size bytes that are never 0.
    StoryBuilder story(3, 0x800);
    std::vector<ObjectSpec> objects(1);
    objects[0].name = "x";
    uint32_t table = version_entry(3, 2);
    story.place_objects(object_table_address, {}, objects, table);
    story.finish();
    uint32_t size = static_cast<uint32_t>(story.bytes.size());
    // The name "x" takes a length byte and one word of text, so the first size byte is at table +
    // 3. In version 3, 0x01 means property 1 with one data byte.
    for (uint32_t a = table + 3; a < size; ++a)
        story.set_byte(a, 0x01);  // property 1, one data byte each: pairs of 01
    OpenStory open(story);
    FatalResult result = capture_run([] {
        ObjectLayout layout = measure_objects();
        // The leading :: reaches the program's current story, because the local builder has the
        // same name. The end is the last valid address, hence the - 1.
        EXPECT_EQ(layout.property_data_end, ::story.story_size - 1);
        report_objects(false);
    });
    EXPECT_FALSE(result.failed) << result.err;
}

TEST(ObjectTable, SymbolicNamesFromTheSymbolFile)
{
    StoryBuilder story = object_story(3);
    // The serial is changed after object_story has finished the story, so finish is called again.
    // A serial beginning with 8 is not taken for Inform, which gives version 0 in the report.
    story.set_serial("840726");
    story.finish();
    ScratchDir dir;
    // Attribute 3 and property 2 are left out on purpose: the report must mix names with bare
    // numbers.
    write_file(dir.file("names.sym"), "attribute 14 lit\nproperty 7 weight\n");
    read_symbol_file(dir.file("names.sym").c_str());
    OpenStory open(story);
    std::string out = capture_output([] { report_objects(true); });
    clear_symbol_table();
    EXPECT_EQ(out.substr(0, 18), "Inform Version: 0\n");
    EXPECT_NE(out.find("  1. Attributes: 3, lit(14)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("            weight\n              [ 7] 12 34 56 78 9a bc \n              [ 2] 01 \n"),
              std::string::npos)
        << out;
}

TEST(ObjectTable, Version3TableWithMoreThan255Objects)
{
    // 300 entries up to an empty property table right after them: more objects than a byte
    // link can name, every one of them a root of the tree.
    StoryBuilder story(3, 0x1800);
    story.set_word(header::object_table, object_table_address);
    uint32_t table = version_entry(3, 301);
    for (uint32_t n = 1; n <= 300; ++n)
        story.set_word(version_entry(3, n) + 7, static_cast<uint16_t>(table));
    story.finish();
    OpenStory open(story);
    FatalResult result = capture_run([] {
        ObjectLayout layout = measure_objects();
        // A count kept in a byte would wrap to 300 - 256 = 44.
        EXPECT_EQ(layout.object_count, 300u);
        report_object_tree();
    });
    EXPECT_FALSE(result.failed) << result.err;
    // The newline before the bracket shows that object 300 is drawn without indentation, as a
    // root.
    EXPECT_NE(result.out.find("\n[300] \"\"\n"), std::string::npos);
}
