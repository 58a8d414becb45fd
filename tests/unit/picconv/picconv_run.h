// Runs the built picconv program in a scratch directory, and decodes the GIF files it
// writes with an independent decoder (Pillow) when one is installed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "program_runner.h"

// The exit status picconv ends with after a fatal failure: 1, and 255 in the 16-bit build
// (SMALL_MEMORY_MODEL).
#ifdef SMALL_MEMORY_MODEL
inline constexpr int picconv_failed = 255;
#else
inline constexpr int picconv_failed = 1;
#endif

// Runs picconv with these arguments (argv[0] is added: the program's path) in the directory.
RunResult run_picconv_program(const std::string& dir, const std::vector<std::string>& args);

std::string picconv_path();

// The names of the GIF files in the directory, sorted.
std::vector<std::string> gif_files(const std::string& dir);

bool file_exists(const std::string& path);

struct DecodedGif {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> palette;  // red, green, blue of every colour table entry
    int transparency = -1;         // -1: none
    std::vector<uint8_t> pixels;
};

// Empty when /usr/bin/python3 or its PIL module is missing.
std::optional<DecodedGif> decode_with_pillow(const std::string& path);
bool pillow_available();
