/*
 * Reports a failure on standard error, then throws ProgramExit with status 1 rather than exiting,
 * so destructors between the throw and its catch still run. Each reporter flushes standard output
 * before writing its message.
 */
#include "check_failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int failure_status = 1;

const char* error_description(int error)
{
    return error == 0 ? "unexpected end of file" : std::strerror(error);
}

// Output already written reaches standard output before the failure is reported.
void write_operation_line(const char* operation)
{
    // Saved first because fflush may change errno, and the line would then describe the wrong
    // failure.
    const int error = errno;
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", operation, error_description(error));
}

}  // namespace

void fail_operation(const char* operation)
{
    write_operation_line(operation);
    std::fflush(stderr);
    throw ProgramExit{failure_status};
}

// Needs errno as the fread left it: 0 after 100 of 512 bytes gives "fread: story data: unexpected
// end of file", then "Got 100 bytes expected 512".
void fail_short_read(std::size_t bytes_read, std::size_t bytes_expected)
{
    write_operation_line("fread: story data");
    std::fprintf(stderr, "Got %d bytes expected %d\n", static_cast<int>(bytes_read),
                 static_cast<int>(bytes_expected));
    std::fflush(stderr);
    throw ProgramExit{failure_status};
}

void fail_message(const char* message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    throw ProgramExit{failure_status};
}

void fail_usage(const char* program_name)
{
    std::fflush(stdout);
    std::fprintf(stderr,
                 "usage: %s story-file\n\n"
                 "CHECK version 7/2 - verify Infocom story files. By Zorvath\n"
                 "Works with V1 to V8 Infocom games.\n",
                 program_name);
    std::fflush(stderr);
    throw ProgramExit{failure_status};
}
