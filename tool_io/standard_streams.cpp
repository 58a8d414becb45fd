/*
 * Checks each step of writing standard output, clearing errno first so that a failure is described
 * by its own error. Printing and flushing throw ToolFailure, while the close returns a status
 * instead.
 */
#include "standard_streams.h"

#include "failure.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

// The output is lost either way; only a reader that went away is not worth a message.
void report_output_failure(const char* operation, int error)
{
    if (error != EPIPE) {
        std::fprintf(stderr, "%s: standard output: %s\n", operation, error_description(error));
        std::fflush(stderr);
    }
}

[[noreturn]] void fail_output(const char* operation)
{
    report_output_failure(operation, errno);
    throw ToolFailure{};
}

}  // namespace

void print_out(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    begin_file_operation();
    const int written = std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    if (written < 0) {
        fail_output("fwrite");
    }
}

void flush_standard_output()
{
    begin_file_operation();
    // The stream's error indicator stays set after a failed write, so ferror reports an earlier
    // loss even when this flush has nothing left to write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        fail_output("fwrite");
    }
}

int close_standard_output(int status, int failure_status)
{
    begin_file_operation();
    // The close comes first in the condition so that it happens whatever the status; a nonzero
    // status is returned unchanged.
    if (std::fclose(stdout) != 0 && status == 0) {
        report_output_failure("fclose", errno);
        return failure_status;
    }
    return status;
}
