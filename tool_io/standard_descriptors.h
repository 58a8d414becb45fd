// Descriptors 0, 1 and 2 before any file is opened. A program started with one of them closed
// would get it back from its first open: its copy would then receive what it prints, or its
// input would be read as standard input. Each such descriptor is opened on the null device
// (on Windows the C runtime keeps them from the start: nothing to do there).
#pragma once

void ensure_standard_descriptors();
