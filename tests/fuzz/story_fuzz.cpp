// zreport and zdisasm on a story file made of the fuzzer's bytes, or on a fixed story
// with the bytes as the symbol file (FUZZ_SYMBOL_STORY names the story; FUZZ_OPTIONS then
// ends in -u). The program and its options are fixed per target (FUZZ_PROGRAM_ZDISASM,
// FUZZ_OPTIONS); a fatal failure of the program is a normal end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "output_bound.h"
#include "story_program.h"

#if !FUZZ_PROGRAM_ZDISASM && !defined(FUZZ_SYMBOL_STORY)
#include "fatal.h"
#include "object_table.h"
#include "story_file.h"

namespace {

constexpr std::string_view fuzz_options = FUZZ_OPTIONS;

// zreport's object report (-o, and -f) lists each object's properties up to the first
// size byte 0, wherever in the story that lies: a damaged table whose lists run through
// the same bytes prints them again for every object. That output ends, but grows with
// the objects times the story, beyond any bound by the story alone. It is allowed as
// every object's list running to the story's end, at most 64 characters a byte (a line,
// its property name included, for a size byte and the data after it). The objects are
// counted as the report counts them, after zreport has marked the dictionary's word ends
// in the story's bytes.
uint64_t object_list_allowance(const std::string& path)
{
    if (fuzz_options.find("-o") == fuzz_options.npos && fuzz_options.find("-f") == fuzz_options.npos)
        return 0;
    uint64_t allowance = 0;
    try {
        open_story(path.c_str());
        configure_story(1, 8);
        load_story();
        mark_dictionary_word_ends();
        allowance = uint64_t{measure_objects().object_count} * story.story_size * 64;
    } catch (const ProgramExit&) {
        // A story whose table cannot be measured gets no allowance.
    }
    close_story();
    return allowance;
}

}  // namespace
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
#ifdef FUZZ_SYMBOL_STORY
    // The bytes are the symbol file of -u, for a fixed story.
    const FuzzRun run = run_story_program({write_fuzz_input("symbols.txt", data, size), FUZZ_SYMBOL_STORY});
    require_bounded_output(run, size);
#else
    const std::string story_path = write_fuzz_input("story.z5", data, size);
    const FuzzRun run = run_story_program({story_path});
#if FUZZ_PROGRAM_ZDISASM
    require_bounded_output(run, size);
#else
    // Only a run past the bound by the story alone has its objects counted.
    require_bounded_output(run, size, run.output_bytes > output_bound(size) ? object_list_allowance(story_path) : 0);
#endif
#endif
    return 0;
}
