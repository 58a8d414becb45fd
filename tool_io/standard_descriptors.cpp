#include "standard_descriptors.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

void ensure_standard_descriptors()
{
#ifndef _WIN32
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // open gives the lowest free descriptor, which is this one: those below are open.
            ::open("/dev/null", O_RDWR);
        }
    }
#endif
    // The Windows C runtime keeps descriptors 0 to 2 as its own from the start, with or
    // without a handle behind them, and never hands them out to a file it opens; asking it
    // about a descriptor it has no handle for can end the program instead.
}
