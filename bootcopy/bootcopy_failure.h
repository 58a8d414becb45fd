// The one exit path for failures of bootcopy.
#pragma once

// Thrown once a failure message is written; run_bootcopy catches it and returns the status,
// so tests can run the program several times in one process.
struct ProgramExit {
    int status;
};

// Writes "operation: description of the current error" on standard error and ends the run
// with status 1. Callers clear errno before each library call: when a call fails without
// setting it, the description is "unexpected end of file" rather than whatever an earlier
// call left behind (or "Success").
[[noreturn]] void fail_operation(const char* operation);

// Writes a failure line of the program's own (an argument error, a disk error, the usage
// text) on standard error and ends the run with status 1.
[[noreturn]] void fail_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
