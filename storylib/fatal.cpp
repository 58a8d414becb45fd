#include "fatal.h"

#include <cstdio>

#include "output_formatter.h"

void fatal(const char* message)
{
    // What the formatter has written so far stays; its unfinished line never reached
    // standard output and is dropped.
    flush_output();
    discard_pending_line();
    std::fputs(message, stderr);
    std::fflush(stderr);
    throw ProgramExit{failure_status};
}

void fatal_format(const char* format, ...)
{
    char message[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    fatal(message);
}
