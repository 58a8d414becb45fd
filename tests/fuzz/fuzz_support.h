// Shared pieces of the libFuzzer targets: the fuzzer's bytes as an input file, the
// program run in-process with its output silenced and measured, and the output bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The per-process scratch directory the targets run in (made on first use and entered,
// so picconv's GIF files and the copies of check and bootcopy land there).
const std::string& fuzz_scratch_dir();

// Writes the bytes to a file in the scratch directory and returns its name.
std::string write_fuzz_input(const std::string& name, const uint8_t* data, std::size_t size);

// Runs an entry function with argv[0] = program and the given arguments, standard output
// and standard error sent to counting sinks instead of the terminal. Returns the status.
struct FuzzRun {
    int status = 0;
    uint64_t output_bytes = 0;  // standard output and standard error together
};
FuzzRun run_silenced(int (*entry)(int, char**), const char* program, const std::vector<std::string>& args);

// A program's entry function and its name for argv[0].
struct FuzzProgram {
    int (*entry)(int, char**);
    const char* name;
};

// run_silenced with the target's fixed options (from FUZZ_OPTIONS, split at blanks on the
// first call: a target has one option set) before the arguments.
FuzzRun run_with_options(const FuzzProgram& program, const char* options, const std::vector<std::string>& args);

// Every program's output, failures included, stays within output_bound (output_bound.h)
// of the input's size, plus what the target allows beyond it for its report; more is a
// finding (output without end). Aborts when exceeded.
void require_bounded_output(const FuzzRun& run, std::size_t input_size, uint64_t allowance = 0);

// The fixed option sets a target was built with, split at blanks (from FUZZ_OPTIONS).
std::vector<std::string> split_options(const char* options);
