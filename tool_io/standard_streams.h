// Standard output, checked: what a tool prints is its result, so a write that fails is a
// failure ("fwrite: standard output: <description>", or "fclose: ..." at the close). A reader
// that has gone away (a pipe closed early, as `| head` does) ends the run quietly: with the
// default signal handling the program is stopped by SIGPIPE; where the signal is ignored, the
// error EPIPE ends it with the failure status and no message.
#pragma once

// printf to standard output.
void print_out(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Flushes standard output, at the end of a run or before reading an answer from the user.
void flush_standard_output();

// Closes standard output at the end of the program, after the run's status is known: a
// failure of the close is reported when the run succeeded, and gives failure_status.
int close_standard_output(int status, int failure_status);
