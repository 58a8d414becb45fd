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

// A write, flush or close of standard output failed (errno tells why): "\nFatal: cannot
// write standard output: " and the system's description of the error. A reader that
// closed the pipe (EPIPE) ends the run without a message, as SIGPIPE would.
[[noreturn]] void fail_standard_output();

// The end of a run: writes what the formatter holds, flushes and checks standard output.
// Returns status, or failure_status once writing failed (after the message).
int finish_standard_output(int status);
