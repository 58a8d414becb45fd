// The one exit path for failures of zdisasm and zreport.
#pragma once

#include <cstdarg>

#ifdef SMALL_MEMORY_MODEL
inline constexpr int failure_status = 255;
#else
inline constexpr int failure_status = 1;
#endif

// Thrown by fatal() once the message is written; each program's main catches it and
// returns the status, so tests and fuzz targets can run the program logic in-process.
struct ProgramExit {
    int status;
};

// Flushes what the formatter has already written to standard output (the unfinished
// line still held in its buffer is dropped), writes the message to standard error
// and ends the program with failure_status.
[[noreturn]] void fatal(const char* message);
[[noreturn]] void fatal_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
