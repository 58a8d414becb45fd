// Two lowercase hex digits for a byte, as the reports print raw table bytes ("%02x").
// The reports print a great many of them; the texts are made once at compile time so
// each byte goes to the formatter as a plain string.
#pragma once

#include <array>
#include <cstdint>

struct HexByteTexts {
    std::array<std::array<char, 3>, 256> digits{};
    constexpr HexByteTexts()
    {
        constexpr char hex[] = "0123456789abcdef";
        for (int b = 0; b < 256; ++b)
            digits[b] = {hex[b >> 4], hex[b & 15], '\0'};
    }
};

inline constexpr HexByteTexts hex_byte_texts{};

// "%02x" of the byte, as a string.
inline const char* hex_byte(uint8_t byte)
{
    return hex_byte_texts.digits[byte].data();
}
