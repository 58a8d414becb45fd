/*
 * Builds a checked table of a Blorb file's chunks and resources, and answers lookups on it.
 * read_blorb_map measures the file, checks the FORM header, walks the chunks and then resolves the
 * index against them; the first problem found stops the later steps. The order matters: the walk
 * relies on the FORM lying within the file, and the index on a complete chunk list in ascending
 * offset order. The lookups work on the finished map alone, and read_chunk_data goes back to the
 * file for a chunk's bytes.
 */
#include "blorb_map.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr uint32_t chunk_header_size = 8;
constexpr uint32_t index_entry_size = 12;
constexpr uint32_t form_header_size = 12;  // "FORM", the length, "IFRS"

uint32_t be32(const uint8_t* bytes)
{
    // Each high byte is widened before its shift: as a plain int, a byte of 0x80 or more shifted
    // by 24 would not fit.
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16
         | static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

ChunkType type_at(const uint8_t* bytes)
{
    ChunkType type;
    std::memcpy(type.data(), bytes, type.size());
    return type;
}

bool read_at(std::FILE* file, uint64_t offset, uint8_t* buffer, std::size_t count)
{
    // fseek takes a long, which has 32 bits on some platforms; a larger offset is refused here
    // rather than changed by the cast.
    if (offset > static_cast<uint64_t>(LONG_MAX) || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(buffer, 1, count, file) == count;
}

// The size from the end of the file: a Blorb is read by offsets, so it must be a file
// that can be positioned, not a stream.
bool measure_file(std::FILE* file, uint64_t& size)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(file);
    if (end < 0)
        return false;
    size = static_cast<uint64_t>(end);
    return true;
}

std::string hex(uint64_t value)
{
    // The longest result is "0x", 16 digits and the terminator, 19 bytes.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string damaged(const std::string& what)
{
    return "Blorb file damaged: " + what;
}

std::string walk_chunks(std::FILE* file, BlorbMap& map)
{
    // The FORM length leaves out the 8 bytes of its own header but includes "IFRS". The sum is
    // made in 64 bits because a length near 0xFFFFFFFF would wrap in 32.
    const uint64_t form_end = chunk_header_size + static_cast<uint64_t>(map.form_length);
    uint64_t at = form_header_size;
    while (at < form_end) {
        // The loop condition keeps at below form_end, so the subtraction cannot wrap.
        if (form_end - at < chunk_header_size)
            return damaged("the chunk at " + hex(at) + " is cut off by the end of the FORM at "
                           + hex(form_end));
        uint8_t header[chunk_header_size];
        if (!read_at(file, at, header, sizeof header))
            return damaged("the chunk header at " + hex(at) + " cannot be read");
        // The cast loses nothing: at least 8 bytes remain before form_end, so at is no larger than
        // form_length, itself a 32-bit value.
        const BlorbChunk chunk{type_at(header), static_cast<uint32_t>(at), be32(header + 4)};
        // Compared with the room left instead of adding the length to at. With form_end 40 and a
        // chunk at 12, up to 20 bytes of data fit.
        if (chunk.length > form_end - at - chunk_header_size)
            return damaged("chunk '" + chunk_type_text(chunk.type) + "' at " + hex(at) + " says "
                           + std::to_string(chunk.length) + " bytes, past the end of the FORM at "
                           + hex(form_end));
        if (map.chunks.size() == most_blorb_chunks)
            return damaged("more than " + std::to_string(most_blorb_chunks) + " chunks");
        // Chunks are appended in ascending offset order, which the binary search in read_index
        // needs. A chunk at 12 with 5 data bytes puts the next at 12 + 8 + 5 + 1 = 26.
        map.chunks.push_back(chunk);
        // Odd lengths are followed by a pad byte; a last chunk may lack it.
        at += chunk_header_size + static_cast<uint64_t>(chunk.length) + (chunk.length & 1);
    }
    return "";
}

std::string read_index(std::FILE* file, BlorbMap& map)
{
    if (map.chunks.empty())
        return damaged("no resource index (RIdx): the FORM holds no chunks");
    const BlorbChunk& index = map.chunks.front();
    if (!chunk_type_is(index.type, "RIdx")) {
        // Searched only to give a more exact message: an index in a later place is refused just as
        // a missing one is.
        const auto later = std::find_if(map.chunks.begin(), map.chunks.end(),
                                        [](const BlorbChunk& c) { return chunk_type_is(c.type, "RIdx"); });
        if (later == map.chunks.end())
            return damaged("no resource index (RIdx)");
        return damaged("the resource index (RIdx) at " + hex(later->offset)
                       + " is not the first chunk (that is '" + chunk_type_text(index.type) + "')");
    }
    uint8_t count_bytes[4];
    if (index.length < sizeof count_bytes || !read_at(file, index.offset + chunk_header_size, count_bytes, 4))
        return damaged("the resource index (RIdx) is too short for its count");
    const uint32_t count = be32(count_bytes);
    // Dividing the room avoids multiplying an unchecked count, which could overflow. An index of
    // 28 bytes holds (28 - 4) / 12 = 2 entries; the length test above keeps the subtraction from
    // wrapping.
    if (count > (index.length - 4) / index_entry_size)
        return damaged("the resource index (RIdx) names " + std::to_string(count)
                       + " resources, more than its " + std::to_string(index.length) + " bytes hold");
    if (count > most_blorb_chunks)
        return damaged("more than " + std::to_string(most_blorb_chunks) + " resources");
    // Allocated only after both limits on count have passed, so the size is at most 65536 * 12
    // bytes.
    std::vector<uint8_t> entries(static_cast<std::size_t>(count) * index_entry_size);
    if (!entries.empty() && !read_at(file, index.offset + chunk_header_size + 4, entries.data(), entries.size()))
        return damaged("the resource index (RIdx) cannot be read");
    map.resources.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = entries.data() + static_cast<std::size_t>(i) * index_entry_size;
        BlorbResource resource{type_at(entry), be32(entry + 4), be32(entry + 8), 0};
        // lower_bound gives the first chunk at or after the offset, so equality must still be
        // tested: an offset into the middle of a chunk lands on the following one. Several
        // resources may name the same chunk.
        const auto found = std::lower_bound(
            map.chunks.begin(), map.chunks.end(), resource.offset,
            [](const BlorbChunk& c, uint32_t offset) { return c.offset < offset; });
        if (found == map.chunks.end() || found->offset != resource.offset)
            return damaged("resource " + chunk_type_text(resource.usage) + " "
                           + std::to_string(resource.number) + " points at " + hex(resource.offset)
                           + ", which is not the start of a chunk");
        // An index stays valid when the map is copied or moved, which a pointer into chunks would
        // not in every case.
        resource.chunk = static_cast<std::size_t>(found - map.chunks.begin());
        map.resources.push_back(resource);
    }
    return "";
}

} // namespace

bool is_blorb_signature(const uint8_t* bytes, std::size_t count)
{
    // The count is tested first, so a shorter buffer is not read past its end.
    return count >= form_header_size && std::memcmp(bytes, "FORM", 4) == 0
        && std::memcmp(bytes + 8, "IFRS", 4) == 0;
}

BlorbReading read_blorb_map(std::FILE* file)
{
    BlorbReading reading;
    BlorbMap& map = reading.map;
    uint8_t head[form_header_size];
    if (!measure_file(file, map.file_size)) {
        reading.problem = "Blorb file cannot be read: it is not a file that can be positioned";
        return reading;
    }
    if (!read_at(file, 0, head, sizeof head) || !is_blorb_signature(head, sizeof head)) {
        reading.problem = damaged("no FORM of type IFRS at its start");
        return reading;
    }
    map.form_length = be32(head + 4);
    if (map.form_length < 4)
        reading.problem = damaged("the FORM length " + std::to_string(map.form_length)
                                  + " is too small for its type");
    else if (chunk_header_size + static_cast<uint64_t>(map.form_length) > map.file_size)
        reading.problem = damaged("the FORM says " + std::to_string(map.form_length)
                                  + " bytes, but the file ends after "
                                  + std::to_string(map.file_size - chunk_header_size));
    // An empty problem means that the checks so far have passed. After a failure the map keeps
    // whatever was gathered before it, so callers must look at problem first.
    if (reading.problem.empty())
        reading.problem = walk_chunks(file, map);
    if (reading.problem.empty())
        reading.problem = read_index(file, map);
    return reading;
}

BlorbStory find_story_chunk(const BlorbMap& map)
{
    BlorbStory story;
    const BlorbResource* exec = nullptr;
    bool any_exec = false;
    for (const BlorbResource& resource : map.resources) {
        if (!chunk_type_is(resource.usage, "Exec"))
            continue;
        any_exec = true;
        // The first Exec with number 0 wins. Other Exec numbers only affect which message is
        // given.
        if (resource.number == 0) {
            exec = &resource;
            break;
        }
    }
    if (exec == nullptr) {
        story.problem = any_exec ? "Blorb file holds no story: it has no resource Exec 0"
                                 : "Blorb file holds no story: it has no Exec resource";
        return story;
    }
    // The index is used without a range check, so the map must come from a reading that ended
    // without a problem.
    const BlorbChunk& chunk = map.chunks[exec->chunk];
    if (chunk_type_is(chunk.type, "GLUL")) {
        story.problem = "Blorb file holds a Glulx story (GLUL), not Z-code";
        return story;
    }
    if (!chunk_type_is(chunk.type, "ZCOD")) {
        story.problem = "Blorb file's story is of type '" + chunk_type_text(chunk.type) + "', not Z-code (ZCOD)";
        return story;
    }
    story.offset = chunk.offset + chunk_header_size;
    story.length = chunk.length;
    return story;
}

const BlorbChunk* find_chunk(const BlorbMap& map, const char* type)
{
    for (const BlorbChunk& chunk : map.chunks)
        if (chunk_type_is(chunk.type, type))
            return &chunk;
    return nullptr;
}

std::string chunk_type_text(const ChunkType& type)
{
    std::string text;
    // Both bounds are needed: bytes from 0x80 up are negative where char is signed and fail the
    // first test, and where it is unsigned they fail the second.
    for (char c : type)
        text += c >= 0x20 && c <= 0x7E ? c : '?';
    return text;
}

bool chunk_type_is(const ChunkType& type, const char* name)
{
    // Compares all four bytes, so name needs at least four characters, with any padding space
    // written out.
    return std::memcmp(type.data(), name, type.size()) == 0;
}

bool read_chunk_data(std::FILE* file, const BlorbChunk& chunk, uint32_t limit, std::vector<uint8_t>& data)
{
    // The buffer gets its final size before the read, and its old contents are dropped. An empty
    // chunk or a limit of 0 then succeeds without touching the file.
    data.assign(std::min(chunk.length, limit), 0);
    return data.empty() || read_at(file, chunk.offset + static_cast<uint64_t>(chunk_header_size), data.data(), data.size());
}
