// Runs the built picconv program in a directory of its own and collects what it did,
// and decodes its GIF files with an independent decoder (Pillow) when one is installed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A fresh, empty directory for one test.
std::string make_work_dir();

// Runs picconv with these arguments (argv[0] is the program's path) in the directory.
ProgramRun run_picconv_program(const std::string& dir, const std::vector<std::string>& args);

// The path as picconv is invoked by run_picconv_program.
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
