#include "command_line.h"

#include "standard_streams.h"

#include <cstring>

InfoRequest info_request(int argc, char** argv)
{
    if (argc != 2 || argv[1] == nullptr) {
        return InfoRequest::none;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        return InfoRequest::help;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        return InfoRequest::version;
    }
    return InfoRequest::none;
}

void print_version(const char* tool)
{
    print_out("%s (zstorytools) %s\n", tool, ZTOOLS_VERSION);
}
