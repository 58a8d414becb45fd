// The disassembler's entry point.
#pragma once

// Reads the options, lists every story file named and returns the exit status.
int run_zdisasm(int argc, char** argv);

// Lists one story file with the options already set.
void disassemble_file(const char* path);
