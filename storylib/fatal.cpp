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
