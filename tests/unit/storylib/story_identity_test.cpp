// The IFID of a Z-code story: from an Inform UUID mark, or from release, serial and checksum.
#include <gtest/gtest.h>

#include <string>

#include "story_builder.h"
#include "story_file.h"
#include "story_identity.h"
#include "story_session.h"

namespace {

// Nothing carries the length, so the text must have at least six characters. Zero bytes among them
// are ordinary serial bytes and do not end it.
const uint8_t* serial_bytes(const char* six)
{
    return reinterpret_cast<const uint8_t*>(six);
}

TEST(StoryIdentity, IfidFromReleaseSerialAndChecksum)
{
    struct Case {
        uint16_t release;
        const char* serial;
        uint16_t checksum;
        const char* ifid;
        IfidSource source;
        bool replaced;
    };
    // The first character of the serial as stored decides about the checksum, before any
    // replacement: "12 3/4" gets one, "-12345" does not.
    const Case cases[] = {
        // Infocom's serials begin with 8: never a checksum.
        {88, "840726", 0xA129, "ZCODE-88-840726", IfidSource::release_serial, false},
        {119, "880429", 0xBF44, "ZCODE-119-880429", IfidSource::release_serial, false},
        // Any other digit first does bring the checksum, in four upper-case digits.
        {5, "950101", 0x1234, "ZCODE-5-950101-1234", IfidSource::release_serial_checksum, false},
        {1, "261222", 0xC92E, "ZCODE-1-261222-C92E", IfidSource::release_serial_checksum, false},
        {65535, "000001", 0x000A, "ZCODE-65535-000001-000A", IfidSource::release_serial_checksum, false},
        // ... except for the serial 000000.
        {0, "000000", 0xFFFF, "ZCODE-0-000000", IfidSource::release_serial, false},
        // A letter first: no checksum.
        {3, "Beta01", 0xABCD, "ZCODE-3-Beta01", IfidSource::release_serial, false},
        // Characters other than letters and digits become '-'.
        {2, "12 3/4", 0x00FF, "ZCODE-2-12-3-4-00FF", IfidSource::release_serial_checksum, true},
        {7, "-12345", 0x0001, "ZCODE-7--12345", IfidSource::release_serial, true},
        {1, "\x00\x00\x00\x00\x00\x00", 0x0001, "ZCODE-1-------", IfidSource::release_serial, true},
    };
    for (const Case& c : cases) {
        const StoryIdentity identity = ifid_from_header(c.release, serial_bytes(c.serial), c.checksum);
        EXPECT_EQ(identity.ifid, c.ifid);
        EXPECT_EQ(identity.source, c.source) << c.ifid;
        // The flag tells that some character was neither letter nor digit, even if the text comes
        // out unchanged: "-12345" already has its '-' and still counts as replaced.
        EXPECT_EQ(identity.serial_replaced, c.replaced) << c.ifid;
    }
}

TEST(StoryIdentity, VintageSerialsAreThoseOf1980To2005)
{
    // Two-digit years 80 to 99 and 00 to 05 count as vintage, so the cases sit on both sides of
    // 05. A letter in the year or a blank serial is not vintage.
    const struct {
        const char* serial;
        bool vintage;
    } cases[] = {{"840726", true}, {"991231", true}, {"000101", true}, {"051231", true},
                 {"060101", false}, {"100101", false}, {"261222", false}, {"0A0101", false},
                 {"Beta01", false}, {"      ", false}};
    for (const auto& c : cases)
        EXPECT_EQ(serial_is_vintage(serial_bytes(c.serial)), c.vintage) << c.serial;
}

// A version 5 story with text placed at address 0x200 and the given serial.
StoryBuilder story_with_text(const std::string& serial, const std::string& text)
{
    StoryBuilder b(5, 0x400);
    b.set_word(header::release, 12);
    b.set_serial(serial);
    b.set_text(0x200, text);
    // Writes the header's length for the 0x400 bytes present now; text added to the returned
    // builder beyond them stays outside the story.
    b.finish();
    return b;
}

std::string checksum_text(const StoryBuilder& b)
{
    // Four hex digits and the terminator fit. Leading zeros are kept, as the IFID keeps them.
    char text[8];
    std::snprintf(text, sizeof text, "%04X", b.word_at(header::checksum));
    return text;
}

TEST(StoryIdentity, TheUuidMarkOfAStoryThatIsNotVintage)
{
    const std::string uuid = "1B7F7A4E-52C1-4B2D-9C4E-3F0D9A1B2C3D";
    struct Case {
        const char* name;
        std::string serial;
        std::string text;
        std::string ifid;  // empty: the header's IFID
    };
    const std::string long63(63, 'A');
    // One closing slash is enough, and 63 characters is the longest mark accepted. With extra U's
    // in front, a search must not start afresh after a mismatch: in "UUUUID" the last two U's
    // begin the real mark. A bad or empty mark does not end the search, so GOOD-ONE is found
    // third.
    const Case cases[] = {
        {"Inform's mark", "261222", "UUID://" + uuid + "//", uuid},
        {"a vintage serial ignores the mark", "040312", "UUID://" + uuid + "//", ""},
        {"a U before the mark", "261222", "UUUID://" + uuid + "//", uuid},
        {"UU before the mark", "261222", "UUUUID://ABC//", "ABC"},
        {"the first good mark", "261222", "UUID://not valid!/ UUID:///UUID://GOOD-ONE//", "GOOD-ONE"},
        {"no closing slash", "261222", "UUID://ABC", ""},
        {"an empty mark", "261222", "UUID:///", ""},
        {"63 characters", "261222", "UUID://" + long63 + "/", long63},
        {"64 characters", "261222", "UUID://" + long63 + "A/", ""},
        {"half a mark", "261222", "UUID:/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StoryBuilder b = story_with_text(c.serial, c.text);
        // identify_story() takes no argument and works on the open story, so this must stay in
        // scope until the result is taken.
        OpenStory open(b);
        const StoryIdentity identity = identify_story();
        if (c.ifid.empty()) {
            // Neither serial used here begins with 8, so the fallback carries the checksum. That
            // depends on the text placed in the story, so it is read back from the builder.
            EXPECT_EQ(identity.ifid, "ZCODE-12-" + c.serial + "-" + checksum_text(b));
            EXPECT_EQ(identity.source, IfidSource::release_serial_checksum);
        } else {
            EXPECT_EQ(identity.ifid, c.ifid);
            EXPECT_EQ(identity.source, IfidSource::uuid_mark);
        }
    }
}

TEST(StoryIdentity, AMarkBeyondTheHeadersLengthIsNotTheStorys)
{
    StoryBuilder b = story_with_text("261222", "");
    b.set_text(0x420, "UUID://ABC//");  // past the 0x400 bytes the header counts
    OpenStory open(b);
    // The file does contain a well-formed mark and the serial is not vintage, so only the story's
    // length keeps the mark from being used.
    EXPECT_EQ(identify_story().ifid, "ZCODE-12-261222-" + checksum_text(b));
}

} // namespace
