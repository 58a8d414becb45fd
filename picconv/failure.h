// The one exit path for picconv's failures.
#pragma once

#ifdef SMALL_MEMORY_MODEL
inline constexpr int failure_status = 255;
#else
inline constexpr int failure_status = 1;
#endif

// Thrown once the failure message is written; run_picconv catches it and returns the
// status, so the program can run several times in one process.
struct ProgramExit {
    int status;
};

// Called right before each file operation. A read that fails only because the file
// ends sets no error number, so a stale value would otherwise be described.
void begin_file_operation();

// Writes "operation: description\n" to standard error, after flushing standard output,
// and ends the program. With no error number set the description is
// "unexpected end of file".
[[noreturn]] void fail_operation(const char* operation);

// Writes "Insufficient memory\n" to standard error and ends the program.
[[noreturn]] void fail_memory();
