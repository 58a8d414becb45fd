/*
 * Opens and closes files with errno cleared before each library call, a failure leaving as
 * ToolFailure.
 */
#include "file_handle.h"

#include "failure.h"

FileHandle open_file(const char* path, const char* mode, const char* operation)
{
    begin_file_operation();
    FileHandle file(std::fopen(path, mode));
    if (!file) {
        fail_operation(operation);
    }
    return file;
}

void close_file(FileHandle& file, const char* operation)
{
    begin_file_operation();
    // release empties the handle first, so FileCloser cannot close the file again when
    // fail_operation throws.
    if (std::fclose(file.release()) != 0) {
        fail_operation(operation);
    }
}
