#include "file_identity.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <cstdlib>
#include <cstring>
#endif

bool same_file(const char* first, const char* second)
{
#ifdef _WIN32
    struct _stat64 first_status;
    struct _stat64 second_status;
    if (_stat64(first, &first_status) != 0 || _stat64(second, &second_status) != 0) {
        return false;
    }
    char first_path[_MAX_PATH];
    char second_path[_MAX_PATH];
    return _fullpath(first_path, first, sizeof first_path) != nullptr &&
           _fullpath(second_path, second, sizeof second_path) != nullptr && _stricmp(first_path, second_path) == 0;
#else
    struct stat first_status;
    struct stat second_status;
    return ::stat(first, &first_status) == 0 && ::stat(second, &second_status) == 0 &&
           first_status.st_dev == second_status.st_dev && first_status.st_ino == second_status.st_ino;
#endif
}

bool is_directory(const char* path)
{
#ifdef _WIN32
    struct _stat64 status;
    return _stat64(path, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR;
#else
    struct stat status;
    return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
#endif
}
