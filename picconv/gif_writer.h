// Writes a decoded picture as a GIF89a file with a global colour table.
#pragma once

#include "picture_file.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Packs LZW codes, least significant bit first, into 255-byte data sub-blocks.
struct CodePacker {
    uint16_t next_free_code;
    uint16_t code_width;     // b + 1 up to 12
    uint16_t bits_free;      // in the current sub-block: 2040 when empty
    uint16_t bit_position;   // in the sub-block buffer: 8 when empty, behind the size byte
};

// "pix%03d.gif" for the picture number.
std::string gif_file_name(int16_t number);

// Writes the file gif_file_name names into the current directory. A failed close is a
// failure like a failed write ("fclose").
void emit_gif_file(int16_t number, const PictureImage& image);

// The colour table bits b: enough for the colour count, and raised (to at most 8) when
// a damaged picture holds a pixel value the colour table would not reach.
uint16_t colour_table_bits(const PictureImage& image);

// Both need the colour table bits, which scan every pixel: emit_gif_file works them out
// once and hands them to both.
void put_screen_descriptor(std::FILE* file, const PictureImage& image);
void put_screen_descriptor(std::FILE* file, const PictureImage& image, uint16_t bits);
void put_transparency_block(std::FILE* file, const PictureImage& image);
void put_image_descriptor(std::FILE* file, const PictureImage& image);
void pack_pixels(std::FILE* file, const PictureImage& image);
void pack_pixels(std::FILE* file, const PictureImage& image, uint16_t bits);
void put_code(std::FILE* file, uint16_t code, CodePacker& packer);

// The encoder's string table: chains of (prefix, byte) -> code in 8192 buckets.
// chain_find gives 0 for a string not in the table; no assigned code is ever 0.
uint16_t chain_find(uint16_t prefix, uint8_t byte);
void chain_insert(uint16_t prefix, uint8_t byte, uint16_t code);
void chain_reset();
void chain_release();

// Writes that end the program on failure ("fputc" for single bytes, "fwrite" for blocks).
void put_u8(std::FILE* file, uint8_t value);
void put_u16le(std::FILE* file, uint16_t value);
void put_bytes(std::FILE* file, std::size_t count, const void* bytes);
