// Finding the routines: the search for the start of code, the sweeps over the code
// region until its extent stops growing, the data among the code and the orphan
// fragments; and the output pass that lists every routine.
#pragma once

#include <cstdint>
#include <vector>

#include "instruction_decoder.h"

// Start addresses of the code fragments that follow a body without a header of their
// own, in the order found.
extern std::vector<uint32_t> orphan_table;
inline constexpr std::size_t orphan_limit = 100;

void clear_discovery_state();

uint32_t align_to_routine(uint32_t address);

// A visit reads one routine or orphan fragment at code_scan.pc, in the current pass.
StepResult visit_body();
// The output pass's reading of a body from code_scan.pc: each instruction decoded, then
// listed, up to the same end as the analysis pass's walk_instructions.
StepResult list_instructions();
void run_analysis_pass();
void run_output_pass();
