// The one exit path for failures of check.
#pragma once

#include <cstddef>

// Thrown once a failure message is written; run_check catches it and returns the status,
// so tests can run the program several times in one process.
struct ProgramExit {
    int status;
};

// Writes "operation: description of the current error" on standard error and ends the run
// with status 1. Callers clear errno before each file operation: a read that stops only because
// the file ends leaves errno at 0, which is described as "unexpected end of file" rather than
// as whatever an earlier call left behind (or "Success").
[[noreturn]] void fail_operation(const char* operation);

// The short read of a chunk of story data: the failure line of the read, then the counts.
[[noreturn]] void fail_short_read(std::size_t bytes_read, std::size_t bytes_expected);

// A failure described in full by the message (a damaged Blorb file, say): the message and
// a line feed on standard error, status 1.
[[noreturn]] void fail_message(const char* message);

// The usage text, for a command line without a story file.
[[noreturn]] void fail_usage(const char* program_name);
