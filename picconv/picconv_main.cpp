#include "picconv_main.h"

#include "command_line.h"
#include "file_handle.h"
#include "file_identity.h"
#include "gif_writer.h"
#include "picconv_failure.h"
#include "picture_file.h"
#include "standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

#define PICCONV_USAGE_TEXT                                                                        \
    "usage: %s picture-file\n\n"                                                                  \
    "picconv version 7/2 - convert Infocom MG1/EG1 files to GIF. By Zorvath\n"                    \
    "Works with V6 Infocom games.\n"

// The picture file is read by position (colour maps and image data are found through the
// directory), so a pipe cannot be read, and a directory is no picture file: both are refused
// before anything is printed.
void refuse_unreadable_input(const char* path)
{
    switch (file_facts(path).kind) {
    case FileKind::directory:
        errno = EISDIR;
        fail_operation("fopen");
    case FileKind::pipe:
        fail_message("%s: a pipe, not a picture file: its pictures are read by position\n", path);
    case FileKind::missing:
    case FileKind::regular:
    case FileKind::other: break;
    }
}

// A picture whose GIF file would be the picture file itself (named or linked as pixNNN.gif)
// would destroy the pictures not yet read: the run is refused before any file is written.
void refuse_overwriting_input(const char* path, const std::vector<PictureEntry>& entries)
{
    for (const PictureEntry& entry : entries) {
        if (entry.data_offset == 0)
            continue;
        const std::string name = gif_file_name(entry.number);
        if (same_file(path, name.c_str()))
            fail_message("%s: the picture would overwrite the picture file being read\n", name.c_str());
    }
}

int convert_file(const char* path)
{
    refuse_unreadable_input(path);
    FileHandle file = open_file(path, "rb", "fopen");
    const std::vector<PictureEntry> entries = load_directory(file.get());
    refuse_overwriting_input(path, entries);
    for (const PictureEntry& entry : entries)
        convert_picture(file.get(), entry);
    flush_standard_output();
    return 0;
}

}  // namespace

int run_picconv(int argc, char** argv)
{
#ifdef _WIN32
    // Standard output carries the same bytes as on other systems: text mode would add a
    // carriage return before every line feed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    try {
        if (answer_info_request(argc, argv, "picconv", PICCONV_USAGE_TEXT)) {
            return 0;
        }
        if (argc != 2) {
            std::fprintf(stderr, PICCONV_USAGE_TEXT, program_name(argc, argv, "picconv"));
            return failure_status;
        }
        return convert_file(argv[1]);
    } catch (const ToolFailure&) {
        return failure_status;
    }
}
