// The one exit path for failures of zdisasm and zreport.
#pragma once

#include <cstring>

#include "output_formatter.h"
#include "print_format.h"

#ifdef SMALL_MEMORY_MODEL
inline constexpr int failure_status = 255;
#else
inline constexpr int failure_status = 1;
#endif

// Thrown by fatal() once the message is written; each program's main catches it and
// returns the status, so tests and fuzz targets can run the program logic in-process.
struct ProgramExit {
    int status;
};

// Flushes what the formatter has already written to standard output (the unfinished
// line still held in its buffer is dropped), writes the message to standard error
// and ends the program with failure_status.
[[noreturn]] void fatal(const char* message);
// The message made by the one printf engine (print_format.h); at most 2047 characters.
template <PieceFormat format, typename... Arguments>
[[noreturn]] void fatal_format(Arguments... arguments)
{
    // Whatever waits goes to the formatter first, as fatal() would take it; the sink then
    // holds the message alone.
    flush_output();
    line_sink.message = true;
    emit<format>(arguments...);
    end_message();
    char message[LineSink::capacity + 1];
    const std::size_t length = line_sink.length();
    std::memcpy(message, line_sink.text, length);
    message[length] = '\0';
    clear_line_sink();
    fatal(message);
}

// A write, flush or close of standard output failed (errno tells why): "\nFatal: cannot
// write standard output: " and the system's description of the error. A reader that
// closed the pipe (EPIPE) ends the run without a message, as SIGPIPE would.
[[noreturn]] void fail_standard_output();

// The end of a run: writes what the formatter holds, flushes and checks standard output.
// Returns status, or failure_status once writing failed (after the message).
int finish_standard_output(int status);
