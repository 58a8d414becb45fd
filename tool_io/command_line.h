// The two requests every tool answers when one of them is its only argument: --help prints the
// usage text and --version one line with the project's version, both on standard output, and
// the run ends with status 0. Any other command line is the tool's own.
#pragma once

enum class InfoRequest { none, help, version };

InfoRequest info_request(int argc, char** argv);

// "<tool> (zstorytools) <version>\n" on standard output.
void print_version(const char* tool);
