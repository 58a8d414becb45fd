// The small chunks of a Blorb file that describe the story: IFhd, Fspc, RelN and RDes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "blorb_map.h"

// IFhd: the identity of the story the Blorb was made for.
struct StoryHeaderChunk {
    bool present = false;
    bool well_formed = false;  // 13 bytes at least
    uint32_t length = 0;
    uint16_t release = 0;
    uint8_t serial[6] = {};
    uint16_t checksum = 0;
    uint32_t initial_pc = 0;
};

// A chunk holding one number: Fspc (the frontispiece's picture number) or RelN (a release).
struct NumberChunk {
    bool present = false;
    bool well_formed = false;
    uint32_t value = 0;
};

struct ResourceDescription {
    ChunkType usage;
    uint32_t number;
    std::string text;  // UTF-8, as stored
};

// RDes: a count, then per entry usage, number, text length and text.
struct DescriptionsChunk {
    bool present = false;
    bool well_formed = true;  // false when an entry runs past the chunk's end
    std::vector<ResourceDescription> entries;
};

// Each reads the first chunk of its type; a chunk the file cannot deliver reads as absent.
StoryHeaderChunk read_story_header_chunk(std::FILE* file, const BlorbMap& map);
NumberChunk read_frontispiece_chunk(std::FILE* file, const BlorbMap& map);
NumberChunk read_release_chunk(std::FILE* file, const BlorbMap& map);
DescriptionsChunk read_descriptions_chunk(std::FILE* file, const BlorbMap& map);

// A text chunk's data, cut to limit bytes; empty when there is no chunk of the type.
std::string read_text_chunk(std::FILE* file, const BlorbMap& map, const char* type, uint32_t limit);
