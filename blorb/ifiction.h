// The iFiction record of a Blorb file (IFmd, XML in UTF-8): the few fields a report shows.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "blorb_map.h"

struct IfictionRecord {
    bool present = false;
    uint32_t length = 0;  // of the chunk
    // Element texts with their entities decoded and white space runs made one space;
    // empty when the record lacks the element.
    std::string title;
    std::string author;
    std::string headline;
    std::string first_published;
    std::vector<std::string> ifids;  // every <ifid>, in order
};

// Only the elements' texts are looked for, not the document's structure: a record that is
// not well-formed XML still gives what can be found in it.
IfictionRecord parse_ifiction(std::string_view xml);

// The first IFmd chunk of the Blorb, read and parsed; absent when there is none.
IfictionRecord read_ifiction(std::FILE* file, const BlorbMap& map);
