#include "story_identity.h"

#include <cstdio>

#include "story_file.h"

namespace {

bool is_letter_or_digit(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// IFIDs are letters, digits and hyphens, 8 to 63 of them; a mark followed by anything else
// before its closing '/' is not taken for one.
constexpr std::size_t longest_ifid = 63;

bool is_ifid_character(uint8_t c)
{
    return is_letter_or_digit(c) || c == '-';
}

// Finds "UUID://" from the start of the story; the IFID is what follows, up to the next '/'.
bool find_uuid_mark(std::string& ifid)
{
    static constexpr char mark[] = "UUID://";
    constexpr uint32_t mark_length = sizeof mark - 1;
    const uint32_t size = story.story_size;
    uint32_t matched = 0;
    for (uint32_t address = 0; address < size;) {
        const uint8_t c = fetch_byte(address);
        if (c == static_cast<uint8_t>(mark[matched])) {
            if (++matched < mark_length)
                continue;
        } else {
            // Only the mark's leading "UU" can begin again inside a failed match: after
            // "UU", a third 'U' still leaves "UU" matched.
            matched = c != 'U' ? 0 : matched == 2 ? 2 : 1;
            continue;
        }
        matched = 0;
        std::string text;
        uint32_t at = address;
        while (at < size) {
            const uint8_t t = fetch_byte(at);
            if (t == '/' && !text.empty()) {
                ifid = text;
                return true;
            }
            if (!is_ifid_character(t) || text.size() == longest_ifid)
                break;
            text += static_cast<char>(t);
        }
    }
    return false;
}

} // namespace

bool serial_is_vintage(const uint8_t serial[6])
{
    return serial[0] == '8' || serial[0] == '9' || (serial[0] == '0' && serial[1] >= '0' && serial[1] <= '5');
}

StoryIdentity ifid_from_header(uint16_t release, const uint8_t serial[6], uint16_t checksum)
{
    StoryIdentity identity;
    identity.ifid = "ZCODE-" + std::to_string(release) + "-";
    bool all_zero = true;
    for (int i = 0; i < 6; ++i) {
        const uint8_t c = serial[i];
        if (!is_letter_or_digit(c))
            identity.serial_replaced = true;
        if (c != '0')
            all_zero = false;
        identity.ifid += is_letter_or_digit(c) ? static_cast<char>(c) : '-';
    }
    const bool digit_first = serial[0] >= '0' && serial[0] <= '9';
    if (!all_zero && digit_first && serial[0] != '8') {
        char text[8];
        std::snprintf(text, sizeof text, "-%04X", static_cast<unsigned>(checksum));
        identity.ifid += text;
        identity.source = IfidSource::release_serial_checksum;
    }
    return identity;
}

StoryIdentity identify_story()
{
    const StoryHeader& h = story_header;
    StoryIdentity identity;
    if (!serial_is_vintage(h.serial) && find_uuid_mark(identity.ifid)) {
        identity.source = IfidSource::uuid_mark;
        return identity;
    }
    return ifid_from_header(h.release, h.serial, h.checksum);
}
