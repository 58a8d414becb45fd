/*
 * Copies a stream that cannot seek into a temporary file, block by block, and swaps the caller's
 * handle only after the whole copy has succeeded.
 */
#include "seekable_file.h"

#include <sys/stat.h>

#include <cstdint>
#include <memory>

namespace {

struct CopyCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

SeekableResult make_seekable(std::FILE*& file, long limit, bool limit_plain_files)
{
    struct stat status {};
    if (fstat(fileno(file), &status) != 0)
        return SeekableResult::failed;
    if (S_ISDIR(status.st_mode))
        return SeekableResult::directory;
    if (S_ISREG(status.st_mode))
        return limit_plain_files && status.st_size > limit ? SeekableResult::too_long : SeekableResult::ready;

    std::unique_ptr<std::FILE, CopyCloser> copy(std::tmpfile());
    if (copy == nullptr)
        return SeekableResult::failed;
    SeekableResult result = SeekableResult::ready;
    uint8_t buffer[4096];
    long total = 0;
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got == 0)
            break;
        total += static_cast<long>(got);
        // Checked before the write, so the copy never exceeds limit: with 5000, reads of 4096 and
        // 904 bytes pass, and one byte more gives too_long.
        if (total > limit) {
            result = SeekableResult::too_long;
            break;
        }
        if (std::fwrite(buffer, 1, got, copy.get()) != got) {
            result = SeekableResult::failed;
            break;
        }
    }
    // fread returns 0 on an error as well as at the end, so ferror tells a broken input from a
    // complete one.
    if (result == SeekableResult::ready &&
        (std::ferror(file) != 0 || std::fflush(copy.get()) != 0 || std::fseek(copy.get(), 0, SEEK_SET) != 0))
        result = SeekableResult::failed;
    if (result != SeekableResult::ready)
        return result;
    std::fclose(file);
    // release() gives up ownership, or copy's destructor would close the caller's new file.
    file = copy.release();
    return SeekableResult::ready;
}
