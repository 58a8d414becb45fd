// picconv's failure status and its one message of its own; every failure goes through the
// shared failure path (tool_io/failure.h).
#pragma once

#include "failure.h"

#ifdef SMALL_MEMORY_MODEL
inline constexpr int failure_status = 255;
#else
inline constexpr int failure_status = 1;
#endif

// Writes "Insufficient memory\n" to standard error and ends the program.
[[noreturn]] inline void fail_memory()
{
    fail_message("Insufficient memory\n");
}
