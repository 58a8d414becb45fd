// The test disk layer: tracks served from memory, chosen tracks failing a chosen number of
// times with a chosen result, and a log of every call.
#pragma once

#include "disk.h"

#include <cstdint>
#include <string>
#include <vector>

struct MemoryDiskLog {
    std::vector<DiskRequest> reads;
    std::vector<int> resets;  // the drive of each reset
    std::string selected_image;
    bool image_selected = false;
    int releases = 0;
};

// Empties the disk, its faults and the log.
void memory_disk_clear();

// The disk's contents: head 0 of track t is bytes 4,096 t to 4,096 t + 4,095. A read of a
// track beyond the end fails with status 4, as the image layer does.
void memory_disk_load(std::vector<uint8_t> tracks);

// The next `times` reads of `track` give `result` (BIOS status in the high byte) and leave
// the buffer untouched; further calls for the same track queue behind.
void memory_disk_fail(int track, int times, uint16_t result);

const MemoryDiskLog& memory_disk_log();
std::vector<int> memory_disk_tracks_read();
