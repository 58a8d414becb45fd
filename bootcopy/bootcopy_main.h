// bootcopy: copies the story of a version 3 boot disk, read track by track, into a file.
#pragma once

// Every failure ends bootcopy with this status (in the 16-bit build too).
inline constexpr int bootcopy_failure_status = 1;

// bootcopy story-file-name [start track [drive [image]]]; returns the exit status.
int run_bootcopy(int argc, char** argv);
