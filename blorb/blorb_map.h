// A Blorb file's layout: the FORM, its chunks, the resource index and the story chunk.
// Nothing here reads outside the file or trusts a length or offset it has not checked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using ChunkType = std::array<char, 4>;

struct BlorbChunk {
    ChunkType type;
    uint32_t offset;  // of the type field; the data begin 8 bytes later
    uint32_t length;  // of the data, without the pad byte that follows odd lengths
};

struct BlorbResource {
    ChunkType usage;     // Pict, Snd , Data or Exec (others are kept as found)
    uint32_t number;
    uint32_t offset;     // as the index gives it: the type field of a chunk
    std::size_t chunk;   // index into BlorbMap::chunks of that chunk
};

struct BlorbMap {
    uint64_t file_size = 0;
    uint32_t form_length = 0;
    std::vector<BlorbChunk> chunks;        // in file order; chunks[0] is the RIdx
    std::vector<BlorbResource> resources;  // in index order
};

// A Blorb read, or what is wrong with it (empty when nothing is).
struct BlorbReading {
    BlorbMap map;
    std::string problem;
};

// The story chunk's data in the file, or why there is none.
struct BlorbStory {
    uint32_t offset = 0;  // of the first data byte
    uint32_t length = 0;
    std::string problem;
};

// A hostile file of empty chunks would otherwise make the map many times its own size.
inline constexpr std::size_t most_blorb_chunks = 65536;

// "FORM", a length, "IFRS": the first twelve bytes of every Blorb file.
bool is_blorb_signature(const uint8_t* bytes, std::size_t count);

// Walks the FORM of an open file (from its start, whatever its position) and checks the
// resource index against the chunks. Leaves the file position undefined.
BlorbReading read_blorb_map(std::FILE* file);

// The data of the chunk that resource Exec 0 points at, when its type is ZCOD.
BlorbStory find_story_chunk(const BlorbMap& map);

// The first chunk of the type, or nullptr.
const BlorbChunk* find_chunk(const BlorbMap& map, const char* type);

// Four characters for a report or message: those outside printable ASCII become '?'.
std::string chunk_type_text(const ChunkType& type);
bool chunk_type_is(const ChunkType& type, const char* name);

// Reads up to limit bytes of a chunk's data (all of it when it is shorter); false when the
// file does not deliver them.
bool read_chunk_data(std::FILE* file, const BlorbChunk& chunk, uint32_t limit,
                     std::vector<uint8_t>& data);
