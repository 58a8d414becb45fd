// Command-line option letters, one at a time.
#pragma once

extern int arg_index;
extern int char_position;
extern const char* option_argument;

// Returns the option letter, '?' for an unknown letter or a missing argument, or -1 at
// the end of the options (arg_index is then the first word that is not an option).
int scan_option(int word_count, char** words, const char* option_letters);
void reset_option_scanner();
