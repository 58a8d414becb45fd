// Encoded Z-machine strings: alphabets, shifts, abbreviations and 10-bit escapes.
#pragma once

#include <cstdint>

// Prints the string at address through the formatter, leaves address just past its last
// word and returns the number of story characters it stands for.
int decode_zstring(uint32_t& address);

// Abbreviations may hold abbreviations; deeper nesting than this is a malformed story
// (it could recurse for ever) and the innermost codes are dropped.
inline constexpr int max_abbreviation_depth = 3;

// Per-story alphabet table; dropped by close_story.
void reset_alphabet_table();
