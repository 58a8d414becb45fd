// zreport and zdisasm on a story file made of the fuzzer's bytes, or on a fixed story
// with the bytes as the symbol file (FUZZ_SYMBOL_STORY names the story; FUZZ_OPTIONS then
// ends in -u). The program and its options are fixed per target (FUZZ_PROGRAM_ZDISASM,
// FUZZ_OPTIONS); a fatal failure of the program is a normal end.
#include <cstddef>
#include <cstdint>

#include "story_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
#ifdef FUZZ_SYMBOL_STORY
    // The bytes are the symbol file of -u, for a fixed story.
    const FuzzRun run = run_story_program({write_fuzz_input("symbols.txt", data, size), FUZZ_SYMBOL_STORY});
#else
    const FuzzRun run = run_story_program({write_fuzz_input("story.z5", data, size)});
#endif
    require_bounded_output(run, size);
    return 0;
}
