// bootcopy: copies the story of a version 3 boot disk, read track by track, into a file.
#pragma once

// bootcopy story-file-name [start track [drive [image]]]; returns the exit status.
int run_bootcopy(int argc, char** argv);
