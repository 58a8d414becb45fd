#include "picconv_main.h"

#include "file_handle.h"
#include "picconv_failure.h"
#include "picture_file.h"

#include <cstdio>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

void print_usage(const char* program)
{
    std::fprintf(stderr, "usage: %s picture-file\n\n", program);
    std::fprintf(stderr, "picconv version 7/2 - convert Infocom MG1/EG1 files to GIF. By Zorvath\n");
    std::fprintf(stderr, "Works with V6 Infocom games.\n");
}

}  // namespace

int run_picconv(int argc, char** argv)
{
#ifdef _WIN32
    // Standard output carries the same bytes as on other systems: text mode would add a
    // carriage return before every line feed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc != 2) {
        print_usage(argc > 0 && argv[0] != nullptr ? argv[0] : "picconv");
        return failure_status;
    }
    try {
        begin_file_operation();
        FileHandle file(std::fopen(argv[1], "rb"));
        if (!file)
            fail_operation("fopen");
        const std::vector<PictureEntry> entries = load_directory(file.get());
        for (const PictureEntry& entry : entries)
            convert_picture(file.get(), entry);
    } catch (const ToolFailure&) {
        return failure_status;
    }
    std::fflush(stdout);
    return 0;
}
