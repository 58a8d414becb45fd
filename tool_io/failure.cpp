/*
 * Both failure functions flush standard output, write one message to standard error and throw
 * ToolFailure; fail_operation takes its description from errno, so nothing may disturb errno
 * between the failed call and it.
 */
#include "failure.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

void begin_file_operation()
{
    errno = 0;
}

const char* error_description(int error)
{
    return error == 0 ? "unexpected end of file" : std::strerror(error);
}

void fail_operation(const char* operation)
{
    // Taken before flushing: a failing flush must not change the error described.
    const int error = errno;
    // Flushed first, so that earlier output precedes the message when both streams share a
    // destination.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", operation, error_description(error));
    std::fflush(stderr);
    throw ToolFailure{};
}

void fail_message(const char* format, ...)
{
    std::fflush(stdout);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fflush(stderr);
    throw ToolFailure{};
}
