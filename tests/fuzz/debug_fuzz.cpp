// zdisasm and zreport with -k on the sample story, the debug file made of the fuzzer's
// bytes. The program and its options are fixed per target (FUZZ_PROGRAM_ZDISASM,
// FUZZ_OPTIONS, FUZZ_STORY); a fatal failure of the program is a normal end.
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
    // The story's listing or report is there whatever the debug file holds.
    constexpr std::size_t story_size = 87552;
    const std::string debug = write_fuzz_input("gameinfo.dbg", data, size);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-k", debug, FUZZ_STORY});
#if FUZZ_PROGRAM_ZDISASM
    const FuzzRun run = run_silenced(run_zdisasm, "zdisasm", args);
#else
    const FuzzRun run = run_silenced(run_zreport, "zreport", args);
#endif
    require_bounded_output(run, size + story_size);
    return 0;
}
