// zdisasm and zreport with -k on the sample story, the debug file made of the fuzzer's
// bytes. The program and its options are fixed per target (FUZZ_PROGRAM_ZDISASM,
// FUZZ_OPTIONS, FUZZ_STORY); a fatal failure of the program is a normal end.
#include <cstddef>
#include <cstdint>

#include "story_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // The story's listing or report is there whatever the debug file holds.
    constexpr std::size_t story_size = 87552;
    const std::string debug = write_fuzz_input("gameinfo.dbg", data, size);
    const FuzzRun run = run_story_program({"-k", debug, FUZZ_STORY});
    require_bounded_output(run, size + story_size);
    return 0;
}
