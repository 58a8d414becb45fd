// check: verifies a story file against the checksum in its header and can write a copy
// cut to the length the header gives.
#pragma once

// Every failure ends check with this status.
inline constexpr int check_failure_status = 1;

// check story-file [copy-file]; returns the exit status.
int run_check(int argc, char** argv);
