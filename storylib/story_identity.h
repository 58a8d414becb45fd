// A story's IFID, the identifier archives and catalogues name it by.
#pragma once

#include <cstdint>
#include <string>

enum class IfidSource {
    uuid_mark,             // the text after "UUID://" that Inform puts into the story
    release_serial,        // ZCODE-release-serial
    release_serial_checksum  // ZCODE-release-serial-checksum
};

struct StoryIdentity {
    std::string ifid;
    IfidSource source = IfidSource::release_serial;
    // Characters of the serial other than letters and digits were made '-': two stories
    // whose serials differ only there get the same IFID.
    bool serial_replaced = false;
};

// A serial that dates the story from 1980 to 2005 (8 or 9 first, or 0 and then 0 to 5),
// before stories carried a UUID.
bool serial_is_vintage(const uint8_t serial[6]);

// The IFID from release, serial and checksum alone, without a look at the story.
StoryIdentity ifid_from_header(uint16_t release, const uint8_t serial[6], uint16_t checksum);

// The open story's IFID: for a serial that is not vintage, the first "UUID://" mark among
// the story's bytes (up to story_size) when there is one; otherwise from the header.
StoryIdentity identify_story();
