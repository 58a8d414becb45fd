// Files through one handle type: closed on every path, so that a copy or a picture ended by a
// failure keeps what was written to it.
#pragma once

#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens path; a failure is reported as the operation ("fopen", "fopen: input file", ...).
FileHandle open_file(const char* path, const char* mode, const char* operation);

// Closes a file that was written: buffered data that cannot be written shows only here, so a
// failed close is a failure like a failed write.
void close_file(FileHandle& file, const char* operation);
