// The program's disk layer: a disk image file, or a raw floppy device, read with the geometry
// its size gives. It answers like the BIOS, so that the retry and reset rules of the track loop
// apply unchanged: a read past the end is "sector not found".
#include "disk.h"

#include "file_handle.h"
#include "file_identity.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct DiskGeometry {
    std::uint32_t heads;
    std::uint32_t sectors_per_track;
};

// The process-wide state of the layer, emptied by disk_release.
struct DiskImageState {
    std::string selected_path;  // empty: the drive's own device
    FileHandle file;
    int open_drive = -1;
    bool size_known = false;
    std::uint64_t size = 0;
    DiskGeometry geometry{1, 8};
};

DiskImageState disk_state;

// 160 KB and 180 KB disks have one side, 320 KB and 360 KB two; every other size (a device
// that cannot tell its size included) is read as the one side of 8 sectors of a boot disk.
DiskGeometry geometry_for_size(bool size_known, std::uint64_t size)
{
    if (size_known) {
        switch (size) {
        case 163840: return {1, 8};
        case 327680: return {2, 8};
        case 184320: return {1, 9};
        case 368640: return {2, 9};
        default: break;
        }
    }
    return {1, 8};
}

std::string source_path(int drive)
{
    if (!disk_state.selected_path.empty()) {
        return disk_state.selected_path;
    }
#ifdef _WIN32
    // Windows opens the floppy drives A: and B: as raw devices under these names.
    return std::string("\\\\.\\") + static_cast<char>('A' + drive) + ':';
#else
    return "/dev/fd" + std::to_string(drive);
#endif
}

bool open_source(int drive)
{
    if (disk_state.file && disk_state.open_drive == drive) {
        return true;
    }
    disk_state.file.reset();
    disk_state.file.reset(std::fopen(source_path(drive).c_str(), "rb"));
    if (!disk_state.file) {
        return false;
    }
    disk_state.open_drive = drive;
    disk_state.size_known = false;
    disk_state.size = 0;
    if (std::fseek(disk_state.file.get(), 0, SEEK_END) == 0) {
        const long end = std::ftell(disk_state.file.get());
        if (end >= 0) {
            disk_state.size_known = true;
            disk_state.size = static_cast<std::uint64_t>(end);
        }
    }
    disk_state.geometry = geometry_for_size(disk_state.size_known, disk_state.size);
    return true;
}

std::uint16_t failed(std::uint8_t status)
{
    return static_cast<std::uint16_t>(status << 8);
}

}  // namespace

std::uint16_t disk_read_sectors(const DiskRequest& request)
{
    if (!open_source(request.drive)) {
        return failed(disk_status_not_ready);
    }
    const DiskGeometry& geometry = disk_state.geometry;
    if (request.head >= geometry.heads || request.first_sector < 1 ||
        request.first_sector + request.sector_count - 1u > geometry.sectors_per_track) {
        return failed(disk_status_sector_not_found);
    }
    const std::uint64_t first_sector =
        (std::uint64_t{request.track} * geometry.heads + request.head) * geometry.sectors_per_track +
        (request.first_sector - 1u);
    const std::uint64_t offset = first_sector * disk_sector_size;
    const std::size_t length = std::size_t{request.sector_count} * disk_sector_size;
    if (disk_state.size_known && offset + length > disk_state.size) {
        return failed(disk_status_sector_not_found);
    }
    std::FILE* file = disk_state.file.get();
    if (offset > static_cast<std::uint64_t>(LONG_MAX) ||
        std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
        return failed(disk_status_sector_not_found);
    }
    if (std::fread(request.buffer, 1, length, file) != length) {
        const bool read_error = std::ferror(file) != 0;
        std::clearerr(file);
        return failed(read_error ? disk_status_read_error : disk_status_sector_not_found);
    }
    return request.sector_count;
}

// A reset lets go of the image or device; the next read opens it afresh, which is what lets
// a drive that was not ready be read once a disk is in it.
void disk_reset(int)
{
    disk_state.file.reset();
    disk_state.open_drive = -1;
}

void disk_select_image(const char* path)
{
    disk_release();
    disk_state.selected_path = path != nullptr ? path : "";
}

void disk_release()
{
    disk_state = DiskImageState{};
}

DiskSource disk_check_source(int drive)
{
    DiskSource source{source_path(drive), ""};
    const FileFacts facts = file_facts(source.path.c_str());
    switch (facts.kind) {
    case FileKind::directory:
        source.problem = "a directory, not a disk image";
        break;
    case FileKind::pipe:
        source.problem = "a pipe, not a disk image: its tracks are read by position";
        break;
    // A file of any size is read: one cut short, or of an odd size, is what is left of a
    // failing disk, and its tracks up to the cut are still worth copying.
    case FileKind::regular:
    case FileKind::missing:
    case FileKind::other: break;
    }
    return source;
}
