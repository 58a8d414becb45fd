// The two requests every tool answers when one of them is its only argument: --help prints the
// usage text and --version one line with the project's version, both on standard output, and
// the run ends with status 0. Any other command line is the tool's own.
#pragma once

// Answers --help (the usage text, a printf format taking the program's name as invoked) or
// --version ("<tool> (zstorytools) <version>\n") when it is the only argument; true when it
// did, and the run then ends with status 0.
bool answer_info_request(int argc, char** argv, const char* tool, const char* usage_format)
    __attribute__((format(printf, 4, 0)));

// The program's name as invoked, for the usage text: argv[0], or the tool's name without one.
const char* program_name(int argc, char** argv, const char* tool);
