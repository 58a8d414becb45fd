#include "story_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "fatal.h"
#include "seekable_file.h"

StoryHeader story_header;
VersionParams version_params;
StoryImage story;

namespace {

constexpr const char* not_found_message = "\nFatal: game file not found\n";
constexpr const char* read_error_message = "\nFatal: game file read error\n";
constexpr const char* wrong_version_message = "\nFatal: wrong game or version\n";
constexpr const char* no_memory_message = "\nFatal: insufficient memory\n";
constexpr const char* directory_message = "\nFatal: game file is a directory\n";
constexpr const char* too_long_message = "\nFatal: game file longer than 512 KB\n";

// The longest story of any version: 65,535 length units of 8 bytes, within 512 KB.
constexpr long largest_story_bytes = 512 * 1024;

#ifdef SMALL_MEMORY_MODEL
// The real-mode build cannot allocate more than 64 KB in one piece; the resident block
// is one allocation.
constexpr uint32_t largest_resident_block = 65024;
#endif

// The walk through the code reads the story page after page, twice (analysis and
// listing), with a few jumps elsewhere and back; glibc serves a seek that lands inside
// its buffer without a system call. Four times the default block of 4 KB reads a story
// of 250 KB in about a third of the calls; a larger buffer costs more in fresh pages of
// memory, and in bytes read again after each jump, than it saves. The real-mode build
// keeps the default: its memory is too scarce.
#ifndef SMALL_MEMORY_MODEL
constexpr size_t story_read_buffer_bytes = 16 * 1024;
#endif

uint16_t word_at(const uint8_t* bytes, int offset)
{
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

// The header read happens while story_size is still 0 and asks for 64 bytes only; the
// page in which the story ends holds just the story's remainder, and the bytes beyond
// it are left 0; a page at or past the end of the story cannot be read at all.
void read_page(uint32_t page, uint8_t* buffer)
{
    uint32_t wanted = page_size;
    if (story.story_size == 0)
        wanted = 64;
    else if (page == story.story_size / page_size)
        wanted = story.story_size % page_size;
    else if (page > story.story_size / page_size)
        wanted = 0;
    std::memset(buffer, 0, page_size);
    if (wanted == 0)
        fatal(read_error_message);
    // Inside a Blorb the chunk's end is the end of the file: what follows is not the story's.
    if (story.in_blorb && static_cast<uint64_t>(page) * page_size + wanted > story.container_length)
        fatal(read_error_message);
    // A walk through the code reads page after page: the file is already there, and a
    // seek would cost a system call a page.
    const long offset = static_cast<long>(story.container_offset + static_cast<uint64_t>(page) * page_size);
    if (story.read_position != offset && std::fseek(story.file.get(), offset, SEEK_SET) != 0)
        fatal(read_error_message);
    story.read_position = -1;
    if (std::fread(buffer, 1, wanted, story.file.get()) != wanted)
        fatal(read_error_message);
    story.read_position = offset + static_cast<long>(wanted);
}

CachePage& find_page(uint32_t page)
{
    auto& cache = story.page_cache;
    if (cache.empty())  // no story loaded
        fatal(read_error_message);
    size_t found = 0;
    while (found + 1 < cache.size() && cache[found].holds_page && cache[found].page_number != page)
        ++found;
    CachePage& node = cache[found];
    if (!node.holds_page || node.page_number != page) {
        if (node.holds_page && story.current_page == static_cast<int>(found))
            story.current_page = -1;
        node.holds_page = false;
        ++story.page_reads;
        read_page(page, node.data);
        node.page_number = page;
        node.holds_page = true;
    }
    // Most recently used first, so the tail is the node to reuse.
    std::rotate(cache.begin(), cache.begin() + static_cast<long>(found),
                cache.begin() + static_cast<long>(found) + 1);
    story.current_page = 0;
    return cache.front();
}

// Leaves a raw story as it is (the next page read seeks to its start); moves the view of a
// Blorb to its story chunk.
void open_blorb_story()
{
    uint8_t head[12];
    std::size_t got = 0;
    if (std::fseek(story.file.get(), 0, SEEK_SET) == 0)
        got = std::fread(head, 1, sizeof head, story.file.get());
    story.read_position = -1;
    if (!is_blorb_signature(head, got))
        return;
    BlorbReading reading = read_blorb_map(story.file.get());
    if (!reading.problem.empty())
        fatal_format<"\nFatal: %s\n">(reading.problem.c_str());
    const BlorbStory found = find_story_chunk(reading.map);
    if (!found.problem.empty())
        fatal_format<"\nFatal: %s\n">(found.problem.c_str());
    story.in_blorb = true;
    story.container_offset = found.offset;
    story.container_length = found.length;
    story.blorb = std::move(reading.map);
}

} // namespace

void open_story(const char* path)
{
    close_story();
    story.file.reset(std::fopen(path, "rb"));
    if (story.file == nullptr)
        fatal(not_found_message);
#ifndef SMALL_MEMORY_MODEL
    // Before any other operation on the stream, as setvbuf requires. A story through a
    // pipe is copied below into a file with the default buffer.
    try {
        story.read_buffer.assign(story_read_buffer_bytes, 0);
    } catch (const std::bad_alloc&) {
        fatal(no_memory_message);
    }
    std::setvbuf(story.file.get(), story.read_buffer.data(), _IOFBF, story.read_buffer.size());
#endif
    // A story through a pipe is read whole first; a plain story file longer than a story
    // can be is read as usual (its tail is never reached).
    std::FILE* file = story.file.release();
    const SeekableResult result = make_seekable(file, largest_story_bytes, false);
    story.file.reset(file);
    if (result == SeekableResult::directory)
        fatal(directory_message);
    if (result == SeekableResult::too_long)
        fatal(too_long_message);
    if (result == SeekableResult::failed)
        fatal(read_error_message);
    open_blorb_story();
}

void configure_story(int lowest_version, int highest_version)
{
    uint8_t buffer[page_size];
    story.story_size = 0;
    read_page(0, buffer);

    story_header = StoryHeader{};
    StoryHeader& h = story_header;
    h.version = buffer[0x00];
    h.interpreter_flags = buffer[0x01];
    h.release = word_at(buffer, 0x02);
    h.resident_size = word_at(buffer, 0x04);
    h.start_pc = word_at(buffer, 0x06);
    h.dictionary = word_at(buffer, 0x08);
    h.object_table = word_at(buffer, 0x0A);
    h.globals = word_at(buffer, 0x0C);
    h.dynamic_size = word_at(buffer, 0x0E);
    h.game_flags = word_at(buffer, 0x10);
    std::memcpy(h.serial, buffer + 0x12, sizeof h.serial);
    h.abbreviations = word_at(buffer, 0x18);
    h.file_length = word_at(buffer, 0x1A);
    h.checksum = word_at(buffer, 0x1C);
    h.routines_offset = word_at(buffer, 0x28);
    h.strings_offset = word_at(buffer, 0x2A);
    h.terminating_keys = word_at(buffer, 0x2E);
    h.alphabet = word_at(buffer, 0x34);
    h.header_extension = word_at(buffer, 0x36);
    std::memcpy(h.user_area, buffer + 0x38, sizeof h.user_area);

    if (h.version < lowest_version || h.version > highest_version || (h.interpreter_flags & 1) != 0)
        fatal(wrong_version_message);

    if (h.version <= 3)
        version_params = {2, 2, 0x1F, 0xE0};
    else if (h.version <= 5)
        version_params = {4, 4, 0x3F, 0x3F};
    else if (h.version <= 7)
        version_params = {8, 4, 0x3F, 0x3F};
    else
        version_params = {8, 8, 0x3F, 0x3F};

    if (h.file_length == 0 && story.in_blorb) {
        story.story_size = story.container_length;
    } else if (h.file_length == 0) {
        std::fseek(story.file.get(), 0, SEEK_END);
        long size = std::ftell(story.file.get());
        std::fseek(story.file.get(), 0, SEEK_SET);
        story.read_position = -1;
        story.story_size = size > 0 ? static_cast<uint32_t>(size) : 0;
    } else {
        story.story_size = h.file_length * version_params.length_scale;
    }
}

void load_story()
{
    // Nothing read in place from a story before stays good, nor any table made from it.
    ++story.page_reads;
    ++story.loads;
    story.page_cache.clear();
    story.current_page = -1;
    try {
        story.page_cache.reserve(1 + max_preloaded_pages);
        story.page_store.assign((1 + max_preloaded_pages) * page_size, 0);
        story.page_cache.push_back(CachePage{0, false, story.page_store.data()});
    } catch (const std::bad_alloc&) {
        fatal(no_memory_message);
    }

    uint32_t resident_pages = (story_header.resident_size + page_size - 1) / page_size;
    story.resident_bytes = resident_pages * page_size;
#ifdef SMALL_MEMORY_MODEL
    if (story.resident_bytes > largest_resident_block)
        fatal(no_memory_message);
#endif
    try {
        story.resident_block.assign(story.resident_bytes, 0);
    } catch (const std::bad_alloc&) {
        fatal(no_memory_message);
    }
    for (uint32_t page = 0; page < resident_pages; ++page)
        read_page(page, story.resident_block.data() + page * page_size);

    // From the header word, not from story_size: a story without a length preloads nothing.
    uint32_t story_pages =
        (story_header.file_length * version_params.length_scale + page_size - 1) / page_size;
    for (uint32_t page = resident_pages;
         page < story_pages && page < resident_pages + max_preloaded_pages; ++page) {
        CachePage node{page, true, story.page_store.data() + story.page_cache.size() * page_size};
        read_page(page, node.data);
        story.page_cache.insert(story.page_cache.begin(), node);
    }
}

void close_story()
{
    story.file.reset();
    story.read_buffer.clear();
    story.read_buffer.shrink_to_fit();
    story.read_position = -1;
    story.story_size = 0;
    story.resident_block.clear();
    story.resident_block.shrink_to_fit();
    story.resident_bytes = 0;
    story.page_cache.clear();
    story.page_cache.shrink_to_fit();
    story.page_store.clear();
    story.page_store.shrink_to_fit();
    story.current_page = -1;
    story.in_blorb = false;
    story.container_offset = 0;
    story.container_length = 0;
    story.blorb = BlorbMap{};
    story_header = StoryHeader{};
}

uint8_t fetch_cached_byte(uint32_t at)
{
    uint32_t page = at / page_size;
    if (story.current_page < 0 || story.page_cache[story.current_page].page_number != page)
        find_page(page);
    return story.page_cache[story.current_page].data[at % page_size];
}

StorySpan story_span(uint32_t address)
{
    if (address < story.resident_bytes)
        return {story.resident_block.data(), 0, story.resident_bytes, story.page_reads};
    if (story.current_page >= 0) {
        const CachePage& current = story.page_cache[static_cast<size_t>(story.current_page)];
        const uint32_t first = current.page_number * page_size;
        if (current.page_number == address / page_size && first >= story.resident_bytes)
            return {current.data, first, page_size, story.page_reads};
    }
    return {};
}

uint8_t resident_byte(uint32_t address)
{
    if (address < story.resident_bytes)
        return story.resident_block[address];
    return fetch_byte(address);
}

uint16_t resident_word(uint32_t address)
{
    uint16_t high = resident_byte(address);
    return static_cast<uint16_t>(high << 8 | resident_byte(address + 1));
}

bool serial_is_inform_date()
{
    const uint8_t* s = story_header.serial;
    auto in = [](uint8_t c, char low, char high) { return c >= low && c <= high; };
    return in(s[0], '0', '9') && in(s[1], '0', '9') && in(s[2], '0', '1') && in(s[3], '0', '9')
        && in(s[4], '0', '3') && in(s[5], '0', '9') && s[0] != '8';
}
