// check on a story file made of the fuzzer's bytes, writing a copy. A header without a
// length makes check ask for one on standard input: the answer is the input's size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "check_main.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string story = write_fuzz_input("story.z5", data, size);
    const std::string answer = std::to_string(size) + "\n";
    const std::string typed =
        write_fuzz_input("typed-size", reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
    if (std::freopen(typed.c_str(), "r", stdin) == nullptr)
        return 0;
    const FuzzRun run = run_silenced(run_check, "check", {story, fuzz_scratch_dir() + "/copy.z5"});
    require_bounded_output(run, size);
    return 0;
}
