// The most output a tool may write for an input file of a given size, shared by the fuzz
// targets and the malformed-file tests.
#pragma once

#include <cstddef>
#include <cstdint>

// A byte of code listed with its hex column, label and operands, or a string byte whose
// abbreviations are spelled out, stays well within the per-byte figure. The fixed part
// covers what a short file may print many times over within the formats' own limits: 96
// abbreviations, a dictionary of up to 65,535 overlapping entries padded to their length.
// Output beyond both is output without end.
constexpr uint64_t output_bound(std::size_t input_size)
{
    constexpr uint64_t bytes_per_input_byte = 1024;
    constexpr uint64_t fixed_allowance = 4 * 1024 * 1024;
    return fixed_allowance + bytes_per_input_byte * input_size;
}
