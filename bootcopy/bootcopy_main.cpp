#include "bootcopy_main.h"

#include "command_line.h"
#include "failure.h"
#include "file_handle.h"
#include "file_identity.h"
#include "standard_streams.h"
#include "disk.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// A boot disk holds the story on head 0 of tracks 0 to 39, 8 sectors of 512 bytes a track.
constexpr int last_track = 39;
constexpr int default_start_track = 6;
constexpr std::uint8_t sectors_per_track = 8;
constexpr std::uint32_t track_size = sectors_per_track * disk_sector_size;
constexpr int read_attempts = 3;
constexpr std::uint16_t complete_track_read = sectors_per_track;  // status 0, 8 sectors

constexpr std::size_t file_length_offset = 0x1A;
constexpr std::size_t checksum_offset = 0x1C;
constexpr std::size_t header_size = 64;

// The longest story a version 3 header can describe: its file length word, 0xFFFF, counts
// units of 2 bytes. A disk image is longer (163,840 bytes at the least).
constexpr std::uint64_t longest_story = 0xFFFFu * 2u;


// The disk layer lets go of its image or device however the run ends.
struct DiskSession {
    explicit DiskSession(const char* image_path) { disk_select_image(image_path); }
    ~DiskSession() { disk_release(); }
    DiskSession(const DiskSession&) = delete;
    DiskSession& operator=(const DiskSession&) = delete;
};

// A decimal number with an optional sign, read up to the first character that is not a digit;
// an argument that does not begin with one counts as 0. Leading white space is skipped, and a
// number too large for an int stops growing at the int's limit.
int parse_number(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    long long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*text))) {
        if (value <= INT_MAX) {
            value = value * 10 + (*text - '0');
        }
        ++text;
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

struct TrackRead {
    bool complete;
    int status;  // the BIOS status of the last attempt when the track could not be read
};

// Three attempts, each failed one followed by a reset of the disk system. Only a result of
// exactly 8 sectors with status 0 counts as read: a short read reporting status 0 is a
// failure too (reported with that status), never a track taken half filled.
TrackRead fetch_track(int drive, int track, std::uint8_t* buffer)
{
    const DiskRequest request{static_cast<std::uint8_t>(drive), 0, static_cast<std::uint8_t>(track), 1,
                              sectors_per_track, buffer};
    std::uint16_t result = 0;
    for (int attempt = 0; attempt < read_attempts; ++attempt) {
        result = disk_read_sectors(request);
        if (result == complete_track_read) {
            return {true, 0};
        }
        disk_reset(drive);
    }
    return {false, result >> 8};
}

std::uint16_t sum_bytes(std::uint16_t checksum, const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        checksum = static_cast<std::uint16_t>(checksum + bytes[i]);
    }
    return checksum;
}

std::vector<std::uint8_t> allocate_track_buffer()
{
    try {
        return std::vector<std::uint8_t>(track_size);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        fail_operation("malloc");
    }
}

#define BOOTCOPY_USAGE_TEXT                                                                       \
    "usage: %s story-file-name [start track [drive]]\n\n"                                         \
    "bootcopy version 6/8 - convert Infocom boot disks to files. By Zorvath\n"                   \
    "Works with V3 Infocom games.\n"

int copy_boot_disk(int argc, char** argv)
{
    if (answer_info_request(argc, argv, "bootcopy", BOOTCOPY_USAGE_TEXT)) {
        return 0;
    }
    int drive = 0;
    int start_track = default_start_track;
    if (argc > 3) {
        drive = parse_number(argv[3]);
        if (drive != 0 && drive != 1) {
            fail_message("invalid drive #%d\n", drive);
        }
    }
    if (argc > 2) {
        start_track = parse_number(argv[2]);
        if (start_track < 0 || start_track > last_track) {
            fail_message("invalid track #%d\n", start_track);
        }
    }
    if (argc < 2) {
        fail_message(BOOTCOPY_USAGE_TEXT, program_name(argc, argv, "bootcopy"));
    }
    const char* story_path = argv[1];
    const DiskSession disk(argc > 4 ? argv[4] : nullptr);

    // The story file is created only once its path has been checked and the first track read:
    // with the two paths swapped nothing is written over the image, and an image that is
    // missing leaves no empty copy behind.
    const DiskSource source = disk_check_source(drive);
    if (!source.problem.empty()) {
        fail_message("%s: %s\n", source.path.c_str(), source.problem.c_str());
    }
    if (!source.path.empty() && same_file(story_path, source.path.c_str())) {
        fail_message("%s: the copy would overwrite the disk image\n", story_path);
    }
    // An earlier copy of a story may be replaced; a file longer than any story is most likely
    // the disk image named in the story file's place, and is left as it is.
    const FileFacts existing = file_facts(story_path);
    if (existing.kind == FileKind::regular && existing.size > longest_story) {
        fail_message("%s: an existing file of %s bytes, more than a version 3 story holds: not overwritten\n",
                     story_path, std::to_string(existing.size).c_str());
    }
    std::vector<std::uint8_t> buffer = allocate_track_buffer();
    FileHandle story;

    std::uint16_t checksum = 0;
    std::uint16_t required_checksum = 0;
    std::uint32_t bytes_left = 0;  // behind the first track
    for (int track = start_track; track <= last_track; ++track) {
        const TrackRead read = fetch_track(drive, track, buffer.data());
        if (!read.complete) {
            fail_message("error %d from drive #%d, track #%d\n", read.status, drive, track);
        }
        if (!story) {
            story = open_file(story_path, "wb", "fopen");
        }
        std::size_t count = track_size;
        bool last = false;
        if (track == start_track) {
            const std::uint32_t story_length = 2u * (buffer[file_length_offset] << 8 | buffer[file_length_offset + 1]);
            required_checksum = static_cast<std::uint16_t>(buffer[checksum_offset] << 8 | buffer[checksum_offset + 1]);
            // A story shorter than one track wraps this around: every track up to 39 is then
            // copied whole.
            bytes_left = story_length - track_size;
            checksum = sum_bytes(checksum, buffer.data() + header_size, track_size - header_size);
            // A story of exactly one track is complete here; reading on would only write 0 bytes.
            last = bytes_left == 0;
        } else if (bytes_left > track_size) {
            bytes_left -= track_size;
            checksum = sum_bytes(checksum, buffer.data(), count);
        } else {
            count = bytes_left;
            last = true;
            checksum = sum_bytes(checksum, buffer.data(), count);
        }
        begin_file_operation();
        if (std::fwrite(buffer.data(), 1, count, story.get()) != count) {
            fail_operation("fwrite");
        }
        if (last) {
            break;
        }
    }
    // Closed before the verdict: data that cannot be written shows only at the close, and
    // "game copied OK" is said of a copy that is complete on the disk.
    close_file(story, "fclose");

    if (checksum == required_checksum) {
        print_out("game copied OK\n");
    } else {
        std::fprintf(stderr, "game copy failed!\n");
    }
    flush_standard_output();
    return 0;
}

}  // namespace

int run_bootcopy(int argc, char** argv)
{
#ifdef _WIN32
    // Standard output carries the same bytes as on other systems: text mode would add a
    // carriage return before every line feed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    try {
        return copy_boot_disk(argc, argv);
    } catch (const ToolFailure&) {
        return bootcopy_failure_status;
    }
}
