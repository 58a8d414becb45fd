/*
 * Helpers for tests that run the built converter as a separate process and inspect what it leaves
 * in a directory. A GIF is checked by a short Python script that prints its size, transparent
 * index, palette and pixels as text, which is parsed back into a DecodedGif. The decoder returns
 * empty if Python or PIL is missing, but throws if the script fails.
 */
#include "picconv_run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <cstdlib>

#include <algorithm>

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> from_hex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    // Testing i + 1 keeps empty input from underflowing and drops an odd last digit: "0aff1" gives
    // 10, 255.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

const char* const pillow_script = R"(import sys
try:
    from PIL import Image, ImageFile
except ImportError:
    sys.exit(77)
ImageFile.LOAD_TRUNCATED_IMAGES = True
im = Image.open(sys.argv[1])
im.load()
if im.format != 'GIF' or im.mode != 'P':
    sys.exit(3)
print(im.size[0], im.size[1], im.info.get('transparency', -1))
print(bytes(im.getpalette()).hex())
print(bytes(im.getdata()).hex())
)";

}  // namespace

std::string picconv_path()
{
    return tool_path("picconv");
}

RunResult run_picconv_program(const std::string& dir, const std::vector<std::string>& args)
{
    return run_program(picconv_path(), args, "", dir);
}

std::vector<std::string> gif_files(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        const std::string name = item.path().filename().string();
        // The size test leaves out a file named just ".gif"; the match is case-sensitive.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".gif")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool file_exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

bool pillow_available()
{
    // Being static, the probe starts Python at most once per process.
    static const bool available =
        access("/usr/bin/python3", X_OK) == 0 && std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
    return available;
}

std::optional<DecodedGif> decode_with_pillow(const std::string& path)
{
    if (!pillow_available())
        return std::nullopt;
    const std::string script = path + ".py";
    const std::string result = path + ".txt";
    {
        // The inner scope closes the stream, so the script is fully written before Python reads
        // it.
        std::ofstream out(script);
        out << pillow_script;
    }
    // Standard error joins the result file so that a Python traceback ends up in the exception
    // text.
    const std::string command = "/usr/bin/python3 '" + script + "' '" + path + "' > '" + result + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string text = slurp(result);
    // Both temporary files go before the status check, so a failed decode leaves none behind.
    std::remove(script.c_str());
    std::remove(result.c_str());
    if (status != 0)
        throw std::runtime_error("Pillow could not decode " + path + ": " + text);
    std::istringstream lines(text);
    DecodedGif gif;
    std::string palette, pixels;
    // Hex holds no spaces, so each dump reads as one word; the pixels are palette indices, as the
    // script accepts only mode P.
    lines >> gif.width >> gif.height >> gif.transparency >> palette >> pixels;
    gif.palette = from_hex(palette);
    gif.pixels = from_hex(pixels);
    return gif;
}
