// Encoded Z-machine strings: alphabets, shifts, abbreviations and 10-bit escapes.
#pragma once

#include <cstdint>

// Prints the string at address through the formatter, leaves address just past its last
// word and returns the number of story characters it stands for.
int decode_zstring(uint32_t& address);

// A string's abbreviations are expanded, and so are abbreviations within those; a code
// nested deeper is dropped. Only a malformed story nests further, and one whose
// abbreviations refer to themselves would otherwise recurse for ever.
inline constexpr int max_abbreviation_depth = 2;

// Per-story alphabet table; dropped by close_story.
void reset_alphabet_table();
