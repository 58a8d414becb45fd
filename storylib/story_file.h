// One open story at a time: header, version constants, resident block and page cache.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "blorb_map.h"

struct StoryHeader {
    uint8_t version;
    uint8_t interpreter_flags;
    uint16_t release;
    uint16_t resident_size;
    uint16_t start_pc;
    uint16_t dictionary;
    uint16_t object_table;
    uint16_t globals;
    uint16_t dynamic_size;
    uint16_t game_flags;
    uint8_t serial[6];
    uint16_t abbreviations;
    uint16_t file_length;
    uint16_t checksum;
    uint16_t routines_offset;
    uint16_t strings_offset;
    uint16_t terminating_keys;
    uint16_t alphabet;
    uint16_t header_extension;
    uint8_t user_area[8];
};

struct VersionParams {
    uint32_t length_scale;
    uint32_t packed_scale;
    uint8_t property_number_mask;
    uint8_t property_size_mask;
};

inline constexpr uint32_t page_size = 512;
inline constexpr int max_preloaded_pages = 10;  // plus the first node: eleven at most

// The nodes are reordered on every change of page, so they only point at their bytes.
struct CachePage {
    uint32_t page_number;
    bool holds_page;  // a resident size of 0 puts page 0 in the cache, so 0 cannot mean "empty"
    uint8_t* data;    // page_size bytes in StoryImage::page_store
};

struct StoryFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct StoryImage {
    // The file's stdio buffer (see open_story); before file, so that the file is closed
    // before its buffer is freed.
    std::vector<char> read_buffer;
    std::unique_ptr<std::FILE, StoryFileCloser> file;
    long read_position = -1;  // where the file stands after the last page read; -1: unknown
    uint32_t story_size = 0;
    std::vector<uint8_t> resident_block;
    uint32_t resident_bytes = 0;
    std::vector<CachePage> page_cache;  // most recently used first; at most eleven nodes
    std::vector<uint8_t> page_store;    // the nodes' pages, page_size bytes each
    int current_page = -1;              // index into page_cache of the shortcut, -1 for none
    uint32_t page_reads = 0;            // pages read into the cache's nodes so far
    // Stories loaded so far: the tables made from a story (the decoder's alphabet and
    // abbreviation memo, the formatter's Unicode table) remember the load they belong
    // to, and are made afresh for the next story.
    uint32_t loads = 0;
    // A story inside a Blorb file is the data of its ZCOD chunk: every read is relative to
    // the chunk, and for the story the file ends where the chunk ends.
    bool in_blorb = false;
    uint32_t container_offset = 0;  // of the chunk's first data byte
    uint32_t container_length = 0;  // the chunk's length
    BlorbMap blorb;                 // the Blorb's chunks and resources; empty for a raw story
};

extern StoryHeader story_header;
extern VersionParams version_params;
extern StoryImage story;

// Every failure here is fatal (storylib/fatal.h). A Blorb file is opened at its story
// chunk; a damaged one, or one without a Z-code story, ends the program.
void open_story(const char* path);
void configure_story(int lowest_version, int highest_version);
void load_story();
// Safe to call at any time, also with no story open; drops every per-story table.
void close_story();

// The page-cache path of fetch_byte, for an address at or above resident_bytes.
uint8_t fetch_cached_byte(uint32_t address);

// Inline, since the disassembler reads every byte of the code several times: the
// resident block and the current page are served here, everything else by the cache.
// Always: with link-time optimisation the compiler otherwise weighs it against the
// growth of the whole program, and a little more code elsewhere can leave the decoder
// calling it.
[[gnu::always_inline]] inline uint8_t fetch_byte(uint32_t& address)
{
    const uint32_t at = address++;
    if (at < story.resident_bytes)
        return story.resident_block[at];
    if (story.current_page >= 0) {
        const CachePage& current = story.page_cache[static_cast<size_t>(story.current_page)];
        if (current.page_number == at / page_size)
            return current.data[at % page_size];
    }
    return fetch_cached_byte(at);
}

// Bytes of the story that can be read in place, for a reader that goes through many of
// them in order (the disassembler through the code): the bytes from first to first +
// length - 1. A page's bytes stay where they are until the cache reads another page into
// their node, so a span is only good until the next page read; span_holds checks that
// with the address, and a span kept too long holds nothing.
struct StorySpan {
    const uint8_t* bytes = nullptr;
    uint32_t first = 0;
    uint32_t length = 0;
    uint32_t page_reads = 0;  // story.page_reads when it was taken
};

// The resident block, or the page the cache holds as its current one, when either holds
// address; an empty span otherwise (then fetch_byte reads the byte, and a span taken
// after it holds it).
StorySpan story_span(uint32_t address);

[[gnu::always_inline]] inline bool span_holds(const StorySpan& span, uint32_t address)
{
    return address - span.first < span.length && span.page_reads == story.page_reads;
}

// A word whose two bytes are both in the resident block, or both in the current page
// (above the resident block, as fetch_byte reads it), is read there in place; any other
// goes byte by byte through fetch_byte. The text decoder reads every word of a string so.
[[gnu::always_inline]] inline uint16_t fetch_word(uint32_t& address)
{
    const uint32_t at = address;
    const uint8_t* pair = nullptr;
    if (uint64_t{at} + 1 < story.resident_bytes) {
        pair = &story.resident_block[at];
    } else if (at >= story.resident_bytes && story.current_page >= 0 && at % page_size != page_size - 1) {
        const CachePage& current = story.page_cache[static_cast<size_t>(story.current_page)];
        if (current.page_number == at / page_size)
            pair = &current.data[at % page_size];
    }
    if (pair != nullptr) [[likely]] {
        address += 2;
        return static_cast<uint16_t>(pair[0] << 8 | pair[1]);
    }
    const uint16_t high = fetch_byte(address);
    return static_cast<uint16_t>(high << 8 | fetch_byte(address));
}

// Readers for tables that normally lie in the resident part. An address at or beyond
// resident_bytes is served through the page cache like fetch_byte, so a malformed header
// never reads outside the resident block.
uint8_t resident_byte(uint32_t address);
uint16_t resident_word(uint32_t address);

// The serial number reads as a date YYMMDD that does not begin with 8: the mark of a
// story compiled by Inform rather than by Infocom.
bool serial_is_inform_date();
