/*
 * Implements the disk calls over one global in-memory image and records them, so a test can script
 * failures and then inspect what was asked for. A test loads bytes and queues faults first; a read
 * then takes its result from its track's fault queue while that has entries, and otherwise copies
 * from the image. State lasts from call to call until it is cleared, so a test wanting a fresh
 * disk clears it before loading.
 */
#include "memory_disk.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

namespace {

struct MemoryDisk {
    std::vector<uint8_t> tracks;
    std::map<int, std::deque<uint16_t>> faults;  // results still to give, by track
    MemoryDiskLog log;
};

MemoryDisk memory_disk;

}  // namespace

void memory_disk_clear()
{
    memory_disk = MemoryDisk{};
}

void memory_disk_load(std::vector<uint8_t> tracks)
{
    memory_disk.tracks = std::move(tracks);
}

void memory_disk_fail(int track, int times, uint16_t result)
{
    // Appending keeps earlier faults first. A count of 0 still creates an empty queue for the
    // track, which the read treats as no fault; a negative count would become a huge size.
    memory_disk.faults[track].insert(memory_disk.faults[track].end(), static_cast<std::size_t>(times), result);
}

const MemoryDiskLog& memory_disk_log()
{
    return memory_disk.log;
}

std::vector<int> memory_disk_tracks_read()
{
    std::vector<int> tracks;
    for (const DiskRequest& request : memory_disk.log.reads) {
        tracks.push_back(request.track);
    }
    return tracks;
}

uint16_t disk_read_sectors(const DiskRequest& request)
{
    // Logged before the outcome is decided, so failed reads and retries appear too.
    memory_disk.log.reads.push_back(request);
    const auto fault = memory_disk.faults.find(request.track);
    if (fault != memory_disk.faults.end() && !fault->second.empty()) {
        const uint16_t result = fault->second.front();
        fault->second.pop_front();
        return result;
    }
    // Sectors count from 1, eight to a track: track 2, sector 3 starts at (16 + 2) * 512 = 9,216.
    const std::size_t offset =
        (std::size_t{request.track} * 8 + (request.first_sector - 1u)) * disk_sector_size;
    const std::size_t length = std::size_t{request.sector_count} * disk_sector_size;
    if (request.head != 0 || request.first_sector < 1 || offset + length > memory_disk.tracks.size()) {
        return static_cast<uint16_t>(disk_status_sector_not_found << 8);
    }
    std::memcpy(request.buffer, memory_disk.tracks.data() + offset, length);
    return request.sector_count;
}

void disk_reset(int drive)
{
    memory_disk.log.resets.push_back(drive);
}

void disk_select_image(const char* path)
{
    // The flag tells a null path from an empty one, since both store an empty string.
    memory_disk.log.image_selected = path != nullptr;
    memory_disk.log.selected_image = path != nullptr ? path : "";
}

void disk_release()
{
    ++memory_disk.log.releases;
}

// The memory disk is always readable; its path is the image named on the command line, so
// that a copy named like it is refused as it would be for an image file.
DiskSource disk_check_source(int)
{
    return {memory_disk.log.selected_image, ""};
}
