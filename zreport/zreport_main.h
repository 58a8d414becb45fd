// The zreport program: options, usage text, and the reports run for each story file.
#pragma once

struct ReportSelection {
    bool show_abbreviations = false;
    bool show_header = false;
    bool show_objects = false;
    bool show_tree = false;
    bool show_grammar = false;
    bool show_dictionary = false;
    bool show_map = false;
    bool show_identity = false;  // -b, which -f leaves as it is
};

// Returns the exit status: 0 when every story file was reported.
int run_zreport(int argc, char** argv);

// Sets the end bit of the last text word of every dictionary entry below the resident
// size, in the in-memory copy, so each entry's text decodes to exactly its 4 or 6 bytes.
void mark_dictionary_word_ends();
