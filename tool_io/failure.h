// The one failure path of picconv, check and bootcopy: the output already written reaches
// standard output, then one message goes to standard error and the run ends.
#pragma once

// Thrown once the failure message is written (or, when the reader of standard output has gone
// away, when there is nothing to say). Each tool's run function catches it and returns that
// tool's failure status, so tests can run a program several times in one process.
struct ToolFailure {};

// Called right before each library call whose failure fail_operation reports. A read that
// stops only because the file ends sets no error number, so a stale value would otherwise be
// described (or "Success").
void begin_file_operation();

// The system's description of an error number; 0, a read that met the end of the file, is
// "unexpected end of file".
const char* error_description(int error);

// Writes "operation: description of the current error\n" on standard error and ends the run.
[[noreturn]] void fail_operation(const char* operation);

// Writes a message of the program's own (a usage text, an argument error, a disk error,
// "Insufficient memory\n", a refusal) on standard error and ends the run.
[[noreturn]] void fail_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
