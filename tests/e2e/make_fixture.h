// Named crafted input files for the end-to-end cases. A file in tests/e2e/fixtures/ defines
// fixtures with E2E_FIXTURE(name) { ... return bytes; } and make_fixture writes one by name:
//   make_fixture <name> <output path>
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "story_builder.h"

using FixtureBytes = std::vector<uint8_t>;

struct FixtureEntry {
    const char* name;
    FixtureBytes (*make)();
};

// Adds a fixture to the list make_fixture knows (called from the macro below).
bool register_fixture(const char* name, FixtureBytes (*make)());

// The bytes of a finished or deliberately unfinished story.
inline FixtureBytes bytes_of(const StoryBuilder& story)
{
    return story.bytes;
}

#define E2E_FIXTURE(name)                                                          \
    static FixtureBytes fixture_##name();                                          \
    static const bool fixture_##name##_registered = register_fixture(#name, fixture_##name); \
    static FixtureBytes fixture_##name()
