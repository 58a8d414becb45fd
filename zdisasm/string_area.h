// The encoded strings above the code (the high strings): their numbers, and the text
// area at the end of the listing.
#pragma once

#include <cstdint>

void index_high_strings(uint32_t start);
void print_text_area(uint32_t start);
