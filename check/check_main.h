// check: verifies a story file against the checksum in its header and can write a copy
// cut to the length the header gives.
#pragma once

// check story-file [copy-file]; returns the exit status.
int run_check(int argc, char** argv);
