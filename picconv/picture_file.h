// MG1/EG1 picture files: header, directory, palettes and the compressed image data.
//
// 16-bit fields are little-endian, but the two file offsets of a directory entry are
// 24-bit big-endian numbers, so both orders meet within one entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

struct RgbColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

inline constexpr int palette_size = 16;
using Palette = RgbColour[palette_size];

// The sixteen colours every picture starts from; a colour map replaces entries 2 and up.
extern const Palette default_palette;

// A colour map may hold more colours, but only this many fit between the two fixed
// entries and the end of the palette.
inline constexpr int max_map_colours = 14;

struct PictureHeader {
    uint16_t picture_count;
    uint8_t entry_size;  // 14: entries carry a colour map offset; anything else: 12-byte entries
};

struct PictureEntry {
    int16_t number;
    int16_t width;
    int16_t height;
    uint16_t flags;  // bit 0: has a transparent colour; bits 12-15: its palette index
    uint32_t data_offset;        // 0: no image data
    uint32_t colour_map_offset;  // 0: default palette only
};

struct PictureImage {
    uint16_t width;
    uint16_t height;
    uint16_t colours;
    uint32_t pixel_count;         // pixels the decoder produced (at most width x height); the
                                  // whole buffer once handed to the GIF writer
    std::vector<uint8_t> pixels;  // width x height palette indices, row after row, zero-filled
    Palette palette;
    uint16_t has_transparency;
    uint16_t transparent_index;
};

// The largest pixel buffer a picture may ask for. The 16-bit build keeps every buffer
// inside one 64 KB segment; elsewhere the limit only stops a hostile directory entry
// (65535 x 65535) from claiming gigabytes, far above any real picture.
#ifdef SMALL_MEMORY_MODEL
inline constexpr uint32_t max_picture_pixels = 65535;
inline constexpr uint32_t max_directory_entries = 4095;
#else
inline constexpr uint32_t max_picture_pixels = 16u * 1024 * 1024;
inline constexpr uint32_t max_directory_entries = 65535;
#endif

// The decoder's variable-width code stream: GIF's LZW with a minimum code size of 8,
// without GIF's sub-block framing.
inline constexpr uint16_t clear_code = 256;
inline constexpr uint16_t end_code = 257;
inline constexpr uint16_t first_free_code = 258;
inline constexpr uint16_t table_size = 4096;
inline constexpr uint16_t no_prefix = 4096;

struct PrefixEntry {
    uint16_t prefix;  // no_prefix marks a root
    uint16_t suffix;  // the low 8 bits are the pixel value
};

struct CodeReader {
    uint16_t next_free_code;
    uint16_t bits_left;     // unread bits in the input buffer
    uint16_t bit_position;  // next bit to read in the input buffer
    uint16_t code_width;    // 9 to 12
};

// Reads that end the program on failure ("fgetc" for single bytes, "fread" for blocks).
uint8_t get_u8(std::FILE* file);
uint16_t get_u16le(std::FILE* file);
void get_bytes(std::FILE* file, std::size_t count, void* destination);

// Reads the header and the whole directory; prints the total line in between.
std::vector<PictureEntry> load_directory(std::FILE* file);

// Builds the palette, prints the report line and, when the entry has image data,
// decodes it and writes its GIF file.
void convert_picture(std::FILE* file, const PictureEntry& entry);

// Builds the working palette of an entry and returns the colour count (3 to 16).
uint16_t build_palette(std::FILE* file, const PictureEntry& entry, Palette& palette);

// Decodes the image data at the file's current position into image.pixels and sets
// image.pixel_count.
void unpack_pixels(std::FILE* file, PictureImage& image);

uint16_t take_code(std::FILE* file, CodeReader& reader);
