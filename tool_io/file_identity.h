// What a path names, asked before a file is opened for writing: an output must never be the
// input it is made from.
#pragma once

// Whether the two paths name the same existing file: the same device and inode, so that a
// symbolic or a hard link counts. Windows reports no inode numbers; there the two full paths
// are compared (case does not matter), which sees through "." and ".." but not through links.
bool same_file(const char* first, const char* second);

// Whether path names a directory.
bool is_directory(const char* path);
