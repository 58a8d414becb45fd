#include "fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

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

void fail_standard_output()
{
    const int error = errno;
    formatter.output_failed = true;
    // The reader went away (a pipe into a program that stopped reading, with SIGPIPE
    // ignored): as with the signal, the run ends without a word.
    if (error == EPIPE) {
        discard_pending_line();
        throw ProgramExit{failure_status};
    }
    fatal_format("\nFatal: cannot write standard output: %s\n", std::strerror(error));
}

int finish_standard_output(int status)
{
    try {
        flush_output();
        if (!formatter.output_failed && std::ferror(stdout) != 0) {
            errno = EIO;
            fail_standard_output();
        }
#ifndef _WIN32
        // Closing a copy of the descriptor reports what the file system only finds out
        // on a close (a network file system writes back then), while standard output
        // itself stays open for whoever runs the program in-process.
        const int descriptor = fileno(stdout);
        const int copy = descriptor >= 0 && !formatter.output_failed ? dup(descriptor) : -1;
        if (copy >= 0 && close(copy) != 0)
            fail_standard_output();
#endif
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    return status;
}
