#include "check_main.h"

#include "blorb_map.h"
#include "command_line.h"
#include "failure.h"
#include "file_handle.h"
#include "file_identity.h"
#include "standard_streams.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr std::size_t header_size = 64;
constexpr std::uint32_t buffer_size = 512;
// The header and the first chunk together fill one 512-byte block of the file.
constexpr std::uint32_t first_chunk_size = buffer_size - header_size;

constexpr std::size_t version_offset = 0x00;
constexpr std::size_t file_length_offset = 0x1A;
constexpr std::size_t checksum_offset = 0x1C;

using StoryHeaderBytes = std::array<std::uint8_t, header_size>;

std::uint16_t header_word(const StoryHeaderBytes& header, std::size_t offset)
{
    return static_cast<std::uint16_t>(header[offset] << 8 | header[offset + 1]);
}

// The file length field counts units of 2 bytes in versions 1 to 3, 4 in versions 4 and 5,
// and 8 for every other version byte, 0 and values above 8 included.
unsigned length_shift(std::uint8_t version)
{
    if (version >= 1 && version <= 3) {
        return 1;
    }
    if (version == 4 || version == 5) {
        return 2;
    }
    return 3;
}

void write_block(std::FILE* file, const std::uint8_t* bytes, std::size_t count, const char* operation)
{
    errno = 0;
    if (std::fwrite(bytes, 1, count, file) != count) {
        fail_operation(operation);
    }
}

// The short read of a chunk of story data: the failure line of the read, then the counts.
[[noreturn]] void fail_short_read(std::size_t bytes_read, std::size_t bytes_expected)
{
    fail_message("fread: story data: %s\nGot %d bytes expected %d\n", error_description(errno),
                 static_cast<int>(bytes_read), static_cast<int>(bytes_expected));
}

#define CHECK_USAGE_TEXT                                                                          \
    "usage: %s story-file\n\n"                                                                    \
    "CHECK version 7/2 - verify Infocom story files. By Zorvath\n"                               \
    "Works with V1 to V8 Infocom games.\n"

// A header without a length leaves it to the user; the size typed is in bytes and is
// rounded down to whole header units. Nothing numeric keeps the length 0.
std::uint32_t ask_story_length(unsigned shift)
{
    print_out("Story has no file size in the header\nEnter file size:\n");
    flush_standard_output();
    long typed = 0;
    if (std::scanf("%ld", &typed) != 1) {
        return 0;
    }
    return static_cast<std::uint32_t>(typed) >> shift;
}

int check_story(int argc, char** argv)
{
    if (answer_info_request(argc, argv, "check", CHECK_USAGE_TEXT)) {
        return 0;
    }
    if (argc < 2) {
        fail_message(CHECK_USAGE_TEXT, program_name(argc, argv, "check"));
    }
    const char* story_path = argv[1];
    const char* copy_path = argc > 2 ? argv[2] : nullptr;

    FileHandle story = open_file(story_path, "rb", "fopen: input file");
    // Creating the copy would empty the story before it is read: a copy path naming the story
    // (through a link too) is refused while nothing is opened for writing.
    if (copy_path != nullptr && same_file(story_path, copy_path)) {
        fail_message("%s: the copy would overwrite the story file\n", copy_path);
    }
    StoryHeaderBytes header{};
    errno = 0;
    std::size_t header_read = std::fread(header.data(), 1, header.size(), story.get());
    // A Blorb is checked as its story chunk alone: the reads below stop at the chunk's end
    // as they would at the end of the extracted story file.
    const bool in_blorb = is_blorb_signature(header.data(), header_read);
    std::uint32_t story_left = 0;  // in a Blorb: the bytes of the story chunk not yet read
    if (in_blorb) {
        const BlorbReading reading = read_blorb_map(story.get());
        if (!reading.problem.empty()) {
            fail_message("%s\n", reading.problem.c_str());
        }
        const BlorbStory found = find_story_chunk(reading.map);
        if (!found.problem.empty()) {
            fail_message("%s\n", found.problem.c_str());
        }
        header.fill(0);
        story_left = found.length;
        errno = 0;
        header_read = 0;
        if (std::fseek(story.get(), static_cast<long>(found.offset), SEEK_SET) == 0) {
            header_read = std::fread(header.data(), 1, std::min<std::size_t>(header.size(), story_left), story.get());
        }
    }
    if (header_read != header.size()) {
        fail_operation("fread: story header");
    }
    story_left -= std::min(story_left, static_cast<std::uint32_t>(header_size));

    const unsigned shift = length_shift(header[version_offset]);
    const std::uint16_t required_checksum = header_word(header, checksum_offset);
    std::uint32_t file_length = header_word(header, file_length_offset);
    if (file_length == 0) {
        file_length = ask_story_length(shift);
    }

    FileHandle copy;
    if (copy_path != nullptr) {
        copy = open_file(copy_path, "wb", "fopen: output file");
        write_block(copy.get(), header.data(), header.size(), "fwrite: story header");
    }

    // A length below the header's 64 bytes wraps around to a huge count: the whole file is
    // then read and the run ends with the short read at its end.
    std::uint32_t bytes_left = (file_length << shift) - static_cast<std::uint32_t>(header_size);
    // The first chunk never reaches past the story's end, so a story shorter than 512 bytes
    // is read and copied exactly as a longer one.
    std::uint32_t chunk_size = std::min(first_chunk_size, bytes_left);
    std::array<std::uint8_t, buffer_size> buffer{};
    std::uint16_t checksum = 0;
    while (bytes_left != 0) {
        errno = 0;
        const std::uint32_t wanted = in_blorb ? std::min(chunk_size, story_left) : chunk_size;
        const std::size_t bytes_read = std::fread(buffer.data(), 1, wanted, story.get());
        story_left -= in_blorb ? static_cast<std::uint32_t>(bytes_read) : 0;
        if (bytes_read != chunk_size) {
            fail_short_read(bytes_read, chunk_size);
        }
        if (copy) {
            write_block(copy.get(), buffer.data(), chunk_size, "fwrite: story data");
        }
        for (std::uint32_t i = 0; i < chunk_size; ++i) {
            checksum = static_cast<std::uint16_t>(checksum + buffer[i]);
        }
        bytes_left -= chunk_size;
        chunk_size = std::min(buffer_size, bytes_left);
    }

    if (checksum == required_checksum) {
        print_out("Checksum OK\n");
    } else {
        print_out("Checksum bad! actual checksum = %04x, required checksum = %04x\n",
                    static_cast<unsigned>(checksum), static_cast<unsigned>(required_checksum));
    }

    close_file(story, "fclose: input file");
    if (copy) {
        close_file(copy, "fclose: output file");
    }
    flush_standard_output();
    return 0;
}

}  // namespace

int run_check(int argc, char** argv)
{
#ifdef _WIN32
    // Standard output carries the same bytes as on other systems: text mode would add a
    // carriage return before every line feed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    try {
        return check_story(argc, argv);
    } catch (const ToolFailure&) {
        return check_failure_status;
    }
}
