// The program of the zdisasm and zreport targets (story_fuzz.cpp, debug_fuzz.cpp), fixed
// at build time: zdisasm with FUZZ_PROGRAM_ZDISASM, zreport otherwise, and its options
// FUZZ_OPTIONS (none when not given).
#pragma once

#include "fuzz_support.h"
#if FUZZ_PROGRAM_ZDISASM
#include "zdisasm_main.h"
#else
#include "zreport_main.h"
#endif

#include <string>
#include <vector>

#ifndef FUZZ_OPTIONS
#define FUZZ_OPTIONS ""
#endif

#if FUZZ_PROGRAM_ZDISASM
inline constexpr FuzzProgram story_program{run_zdisasm, "zdisasm"};
#else
inline constexpr FuzzProgram story_program{run_zreport, "zreport"};
#endif

// Runs the target's program, silenced, on its options and then these arguments.
inline FuzzRun run_story_program(const std::vector<std::string>& args)
{
    return run_with_options(story_program, FUZZ_OPTIONS, args);
}
