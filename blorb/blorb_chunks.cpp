/*
 * Finds small chunks through the Blorb map and decodes their big-endian bytes into plain structs
 * or a string. Every reader goes through read_first, which loads a bounded part of the data, so a
 * huge declared length never causes a huge read. When that step fails, the struct goes back with
 * its defaults. Otherwise present is set, and well_formed tells whether the bytes had the expected
 * shape.
 */
#include "blorb_chunks.h"

#include <cstring>

namespace {

// Descriptions beyond these are of no use in a report and cost memory on a hostile file.
constexpr uint32_t largest_descriptions_chunk = 256 * 1024;
constexpr std::size_t most_descriptions = 4096;

uint32_t be32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16
         | static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

uint16_t be16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

// The first chunk of the type, with up to limit bytes of its data.
bool read_first(std::FILE* file, const BlorbMap& map, const char* type, uint32_t limit,
                std::vector<uint8_t>& data, uint32_t& length)
{
    const BlorbChunk* chunk = find_chunk(map, type);
    if (chunk == nullptr || !read_chunk_data(file, *chunk, limit, data))
        return false;
    // The length the chunk declares, not data.size(): it can exceed limit, and so shows that a
    // chunk was longer than what was loaded.
    length = chunk->length;
    return true;
}

NumberChunk read_number_chunk(std::FILE* file, const BlorbMap& map, const char* type, uint32_t width)
{
    NumberChunk number;
    std::vector<uint8_t> data;
    uint32_t length = 0;
    if (!read_first(file, map, type, width, data, length))
        return number;
    number.present = true;
    // Only the exact length is well formed, yet a longer chunk still gives its value: an Fspc of 6
    // bytes is cut to 4, which are decoded, while well_formed stays false. A shorter one keeps
    // value 0.
    number.well_formed = length == width;
    if (data.size() == width)
        number.value = width == 4 ? be32(data.data()) : be16(data.data());
    return number;
}

} // namespace

StoryHeaderChunk read_story_header_chunk(std::FILE* file, const BlorbMap& map)
{
    StoryHeaderChunk header;
    std::vector<uint8_t> data;
    if (!read_first(file, map, "IFhd", 13, data, header.length))
        return header;
    header.present = true;
    // Bytes after the 13th are not loaded, so a longer chunk passes and shows only in
    // header.length.
    header.well_formed = data.size() == 13;
    if (!header.well_formed)
        return header;
    header.release = be16(data.data());
    // The serial fills bytes 2 to 7, between the release in 0 and 1 and the checksum in 8 and 9.
    std::memcpy(header.serial, data.data() + 2, sizeof header.serial);
    header.checksum = be16(data.data() + 8);
    header.initial_pc = static_cast<uint32_t>(data[10]) << 16 | static_cast<uint32_t>(data[11]) << 8 | data[12];
    return header;
}

NumberChunk read_frontispiece_chunk(std::FILE* file, const BlorbMap& map)
{
    return read_number_chunk(file, map, "Fspc", 4);
}

NumberChunk read_release_chunk(std::FILE* file, const BlorbMap& map)
{
    return read_number_chunk(file, map, "RelN", 2);
}

DescriptionsChunk read_descriptions_chunk(std::FILE* file, const BlorbMap& map)
{
    DescriptionsChunk descriptions;
    std::vector<uint8_t> data;
    uint32_t length = 0;
    if (!read_first(file, map, "RDes", largest_descriptions_chunk, data, length))
        return descriptions;
    descriptions.present = true;
    if (data.size() < 4) {
        descriptions.well_formed = false;
        return descriptions;
    }
    const uint32_t count = be32(data.data());
    std::size_t at = 4;
    for (uint32_t i = 0; i < count && descriptions.entries.size() < most_descriptions; ++i) {
        // Here at is never beyond data.size(), so neither this subtraction nor the one below can
        // wrap. A first entry with 5 bytes of text moves at from 4 to 16, then to 21. Entries
        // before a bad one are kept.
        if (data.size() - at < 12) {
            descriptions.well_formed = false;
            break;
        }
        const uint8_t* entry = data.data() + at;
        const uint32_t text_length = be32(entry + 8);
        at += 12;
        if (text_length > data.size() - at) {
            descriptions.well_formed = false;
            break;
        }
        ResourceDescription description{};
        std::memcpy(description.usage.data(), entry, 4);
        description.number = be32(entry + 4);
        description.text.assign(reinterpret_cast<const char*>(data.data() + at), text_length);
        descriptions.entries.push_back(std::move(description));
        at += text_length;
    }
    return descriptions;
}

std::string read_text_chunk(std::FILE* file, const BlorbMap& map, const char* type, uint32_t limit)
{
    std::vector<uint8_t> data;
    uint32_t length = 0;
    if (!read_first(file, map, type, limit, data, length))
        return "";
    return std::string(data.begin(), data.end());
}
