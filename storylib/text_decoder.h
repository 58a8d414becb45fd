// Encoded Z-machine strings: alphabets, shifts, abbreviations and 10-bit escapes.
#pragma once

#include <cstdint>

// Prints the string at address through the formatter, leaves address just past its last
// word and returns the number of story characters it stands for.
int decode_zstring(uint32_t& address);

// A dictionary word: at most text_bytes of text (4 or 6), and abbreviation codes are not
// expanded, since the words a player types are encoded without them and could never match
// a word that used one. A damaged dictionary of overlapping or unterminated entries thus
// prints a few characters an entry, however its bytes are set.
int decode_dictionary_word(uint32_t& address, uint32_t text_bytes);

// A string's abbreviations are expanded, and so are abbreviations within those; a code
// nested deeper is dropped. Only a malformed story nests further, and one whose
// abbreviations refer to themselves would otherwise recurse for ever.
inline constexpr int max_abbreviation_depth = 2;

// The most characters one abbreviation code prints, nested abbreviations included. Real
// abbreviations are a few letters long; without a limit a damaged table of long,
// unterminated or nested strings multiplies a few kilobytes of story into gigabytes of
// output. An expansion that reaches the limit ends there.
inline constexpr int max_abbreviation_characters = 256;

// The table of codes, with the abbreviation memo in it, is made for each story loaded
// (story_file.h, story.loads) when its first string is decoded.
