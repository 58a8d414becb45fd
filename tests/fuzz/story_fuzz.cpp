// zreport and zdisasm on a story file made of the fuzzer's bytes. The program and its
// options are fixed per target (FUZZ_PROGRAM, FUZZ_OPTIONS); a fatal failure of the
// program is a normal end.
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
    const std::string story = write_fuzz_input("story.z5", data, size);
    std::vector<std::string> args = options;
    args.push_back(story);
#if FUZZ_PROGRAM_ZDISASM
    const FuzzRun run = run_silenced(run_zdisasm, "zdisasm", args);
#else
    const FuzzRun run = run_silenced(run_zreport, "zreport", args);
#endif
    require_bounded_output(run, size);
    return 0;
}
