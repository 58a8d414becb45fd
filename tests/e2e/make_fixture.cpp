/*
 * Fixtures register themselves during static initialisation, and main then writes the first one
 * whose name equals its first argument. Bad usage and an unknown name both end with status 2.
 */
#include "make_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

std::vector<FixtureEntry>& fixtures()
{
    // Being local to the function, the list is constructed on first use, so a registration from
    // another file's static initialiser cannot reach it too early.
    static std::vector<FixtureEntry> list;
    return list;
}

} // namespace

bool register_fixture(const char* name, FixtureBytes (*make)())
{
    fixtures().push_back({name, make});
    return true;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fixture <name> <output path>\nfixtures:");
        for (const FixtureEntry& f : fixtures())
            std::fprintf(stderr, " %s", f.name);
        std::fputc('\n', stderr);
        return 2;
    }
    for (const FixtureEntry& f : fixtures()) {
        if (std::strcmp(f.name, argv[1]) != 0)
            continue;
        FixtureBytes bytes = f.make();
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return out ? 0 : 1;
    }
    std::fprintf(stderr, "make_fixture: no fixture named %s\n", argv[1]);
    return 2;
}
