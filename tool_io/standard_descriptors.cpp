#include "standard_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

void ensure_standard_descriptors()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
#ifdef _WIN32
        if (_get_osfhandle(descriptor) == -1) {
            // The lowest free descriptor, so this one: the ones below it are open by now.
            _open("NUL", _O_RDWR);
        }
#else
        if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // open gives the lowest free descriptor, which is this one: those below are open.
            ::open("/dev/null", O_RDWR);
        }
#endif
    }
}
