#include "failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void begin_file_operation()
{
    errno = 0;
}

void fail_operation(const char* operation)
{
    // Taken before flushing: a failing flush must not change the error described.
    const int error = errno;
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", operation, error != 0 ? std::strerror(error) : "unexpected end of file");
    throw ProgramExit{failure_status};
}

void fail_memory()
{
    std::fflush(stdout);
    std::fputs("Insufficient memory\n", stderr);
    throw ProgramExit{failure_status};
}
