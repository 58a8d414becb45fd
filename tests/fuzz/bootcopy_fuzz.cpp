// bootcopy's track loop over the in-memory disk layer. The first bytes choose the start
// track and a run of failing reads; the rest is the disk, track 0 first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bootcopy_main.h"
#include "fuzz_support.h"
#include "memory_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const int start_track = data[0] % 40;
    const int failing_track = data[1] % 40;
    const int failures = (data[1] >> 6) & 3;  // 3 attempts fail: a disk error
    const uint16_t result = static_cast<uint16_t>(data[2] << 8 | data[3]);
    memory_disk_clear();
    memory_disk_load(std::vector<uint8_t>(data + 4, data + size));
    if (failures != 0)
        memory_disk_fail(failing_track, failures, result);
    const FuzzRun run = run_silenced(run_bootcopy, "bootcopy",
                                     {fuzz_scratch_dir() + "/story.dat", std::to_string(start_track), "0"});
    require_bounded_output(run, size);
    return 0;
}
