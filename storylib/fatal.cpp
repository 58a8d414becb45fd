#include "fatal.h"

#include <cstdio>

void fatal(const char* message)
{
    std::fflush(stdout);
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
