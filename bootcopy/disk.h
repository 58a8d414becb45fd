// The two disk operations of the PC BIOS disk service (interrupt 13h) that bootcopy uses.
// Which layer provides them is chosen at link time: the program links disk_image.cpp, which
// reads a disk image file or a raw floppy device; the unit tests link a layer serving tracks
// from memory.
#pragma once

#include <cstdint>
#include <string>

// The parameter record of one read request.
struct DiskRequest {
    std::uint8_t drive;
    std::uint8_t head;
    std::uint8_t track;
    std::uint8_t first_sector;  // sectors are numbered from 1
    std::uint8_t sector_count;
    std::uint8_t* buffer;       // room for sector_count sectors of 512 bytes
};

inline constexpr std::uint32_t disk_sector_size = 512;

// BIOS status codes the layers report.
inline constexpr std::uint8_t disk_status_sector_not_found = 0x04;
inline constexpr std::uint8_t disk_status_read_error = 0x10;  // uncorrectable CRC error
inline constexpr std::uint8_t disk_status_not_ready = 0x80;   // timeout: no disk, no device

// Function 02h, read sectors. The high byte of the result is the BIOS status, the low byte
// the number of sectors read; a complete read of n sectors gives exactly 00nnh.
std::uint16_t disk_read_sectors(const DiskRequest& request);

// Function 00h, reset the disk system.
void disk_reset(int drive);

// Names a disk image file or device to read instead of the drive's own device (/dev/fd<n>);
// nullptr for the drive's own device. Takes effect at the next read.
void disk_select_image(const char* path);

// Lets go of whatever the layer holds open; each run ends with it.
void disk_release();

// The image or device a drive is read from, looked at before anything is read or written.
struct DiskSource {
    std::string path;     // empty when the layer reads no file
    std::string problem;  // empty, or why it cannot be read as a disk
};

// Names the drive's image or device and what stands in the way of reading it as a disk: a
// directory, or a pipe (tracks are read by position). A plain file of any size is read, and
// one that does not exist is no problem here either: the reads report a read past its end as
// sector not found, and a file that cannot be opened as a drive that is not ready.
DiskSource disk_check_source(int drive);
