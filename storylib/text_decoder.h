// Encoded Z-machine strings: alphabets, shifts, abbreviations and 10-bit escapes.
#pragma once

#include <cstdint>

// Prints the string at address through the formatter, leaves address just past its last
// word and returns the number of story characters it stands for.
int decode_zstring(uint32_t& address);

// Per-story alphabet table; dropped by close_story.
void reset_alphabet_table();
