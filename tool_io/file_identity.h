// What a path names, asked before a file is opened: an output must never be the input it is
// made from, and an input that is not a plain file is told apart before it is read.
#pragma once

#include <cstdint>

// Whether the two paths name the same existing file: the same device and inode, so that a
// symbolic or a hard link counts. Windows reports no inode numbers; there the two full paths
// are compared (case does not matter), which sees through "." and ".." but not through links.
bool same_file(const char* first, const char* second);

enum class FileKind { missing, regular, directory, pipe, other };

struct FileFacts {
    FileKind kind;
    std::uint64_t size;  // of a regular file
};

// What path names, links followed: "other" is a device or anything else that is neither a
// plain file, a directory nor a pipe (a FIFO or a socket).
FileFacts file_facts(const char* path);
