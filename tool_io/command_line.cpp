/*
 * Answers a lone --help or --version through the checked output functions, so a failed write
 * leaves as ToolFailure instead of a false result.
 */
#include "command_line.h"

#include "standard_streams.h"

#include <cstring>

bool answer_info_request(int argc, char** argv, const char* tool, const char* usage_format)
{
    // argc counts the program's name too: "tool --help x" gives 3 and returns false.
    if (argc != 2 || argv[1] == nullptr) {
        return false;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        print_out(usage_format, program_name(argc, argv, tool));
    } else if (std::strcmp(argv[1], "--version") == 0) {
        print_out("%s (zstorytools) %s\n", tool, ZTOOLS_VERSION);
    } else {
        return false;
    }
    flush_standard_output();
    return true;
}

const char* program_name(int argc, char** argv, const char* tool)
{
    return argc > 0 && argv[0] != nullptr ? argv[0] : tool;
}
