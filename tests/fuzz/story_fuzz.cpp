// zreport and zdisasm on a story file made of the fuzzer's bytes, or on a fixed story
// with the bytes as the symbol file (FUZZ_SYMBOL_STORY names the story; FUZZ_OPTIONS then
// ends in -u). The program and its options are fixed per target (FUZZ_PROGRAM,
// FUZZ_OPTIONS); a fatal failure of the program is a normal end.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#if FUZZ_PROGRAM_ZDISASM
#include "zdisasm_main.h"
#else
#include "zreport_main.h"
#endif

#ifndef FUZZ_OPTIONS
#define FUZZ_OPTIONS ""
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const std::vector<std::string> options = split_options(FUZZ_OPTIONS);
    std::vector<std::string> args = options;
#ifdef FUZZ_SYMBOL_STORY
    // The bytes are the symbol file of -u, for a fixed story.
    args.push_back(write_fuzz_input("symbols.txt", data, size));
    args.push_back(FUZZ_SYMBOL_STORY);
#else
    args.push_back(write_fuzz_input("story.z5", data, size));
#endif
#if FUZZ_PROGRAM_ZDISASM
    const FuzzRun run = run_silenced(run_zdisasm, "zdisasm", args);
#else
    const FuzzRun run = run_silenced(run_zreport, "zreport", args);
#endif
    require_bounded_output(run, size);
    return 0;
}
