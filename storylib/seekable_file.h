// Input files that are read more than once or out of order (a story page by page, the
// symbol file in two passes) need seeks; a pipe, a FIFO or a device has none.
#pragma once

#include <cstdio>

enum class SeekableResult { ready, directory, too_long, failed };

// Leaves file as it is when it is a plain file (too_long when limit_plain_files and it is
// longer than limit bytes). Anything else that is not a directory is read whole, at most limit bytes, into a temporary file, which
// replaces file (the original is closed) and is positioned at its start. On a failure file
// is left open for the caller to close.
SeekableResult make_seekable(std::FILE*& file, long limit, bool limit_plain_files);
