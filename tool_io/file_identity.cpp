/*
 * Classifies and compares paths through the platform's status call, which get_status and
 * StatusRecord present under one name to both public functions. No failure is raised here:
 * whatever the cause, a failed status call becomes false in same_file and FileKind::missing in
 * file_facts.
 */
#include "file_identity.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <cstdlib>
#include <cstring>
#endif

namespace {

#ifdef _WIN32
using StatusRecord = struct _stat64;
int get_status(const char* path, StatusRecord* status)
{
    return _stat64(path, status);
}
#else
using StatusRecord = struct stat;
int get_status(const char* path, StatusRecord* status)
{
    return ::stat(path, status);
}
#endif

}  // namespace

bool same_file(const char* first, const char* second)
{
    StatusRecord first_status;
    StatusRecord second_status;
    // An output that does not exist yet ends here, as different from its input.
    if (get_status(first, &first_status) != 0 || get_status(second, &second_status) != 0) {
        return false;
    }
#ifdef _WIN32
    char first_path[_MAX_PATH];
    char second_path[_MAX_PATH];
    return _fullpath(first_path, first, sizeof first_path) != nullptr &&
           _fullpath(second_path, second, sizeof second_path) != nullptr && _stricmp(first_path, second_path) == 0;
#else
    // Inode numbers are unique only within one device, so both fields must match.
    return first_status.st_dev == second_status.st_dev && first_status.st_ino == second_status.st_ino;
#endif
}

FileFacts file_facts(const char* path)
{
    StatusRecord status;
    if (get_status(path, &status) != 0) {
        return {FileKind::missing, 0};
    }
    // Drops the permission bits: on POSIX systems, mode 0100644 masked with 0170000 leaves
    // 0100000, a regular file.
    const auto type = status.st_mode & S_IFMT;
    if (type == S_IFREG) {
        return {FileKind::regular, static_cast<std::uint64_t>(status.st_size)};
    }
    if (type == S_IFDIR) {
        return {FileKind::directory, 0};
    }
#ifdef S_IFIFO
    if (type == S_IFIFO) {
        return {FileKind::pipe, 0};
    }
#endif
#ifdef S_IFSOCK
    if (type == S_IFSOCK) {
        return {FileKind::pipe, 0};
    }
#endif
    return {FileKind::other, 0};
}
