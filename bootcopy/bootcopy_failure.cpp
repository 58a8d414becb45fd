/*
 * Reports a failure on standard error and leaves by throwing ProgramExit, so destructors on the
 * way to the handler still run.
 */
#include "bootcopy_failure.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int failure_status = 1;

const char* error_description(int error)
{
    return error == 0 ? "unexpected end of file" : std::strerror(error);
}

}  // namespace

void fail_operation(const char* operation)
{
    // Saved first, because the flush below may change errno and the message would then describe
    // the wrong failure.
    const int error = errno;
    // Output already written reaches standard output before the failure is reported.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", operation, error_description(error));
    std::fflush(stderr);
    throw ProgramExit{failure_status};
}

void fail_message(const char* format, ...)
{
    std::fflush(stdout);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fflush(stderr);
    throw ProgramExit{failure_status};
}
