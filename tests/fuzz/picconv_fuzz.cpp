// picconv on a picture file made of the fuzzer's bytes: the directory reader, the image
// decoder and the GIF writer, in the scratch directory that receives the GIF files.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "picconv_main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string pictures = write_fuzz_input("pictures.mg1", data, size);
    const FuzzRun run = run_silenced(run_picconv, "picconv", {pictures});
    require_bounded_output(run, size);
    // The GIF files of one run would otherwise pile up over the campaign.
    for (const auto& entry : std::filesystem::directory_iterator(fuzz_scratch_dir())) {
        if (entry.path().extension() == ".gif")
            std::filesystem::remove(entry.path());
    }
    return 0;
}
