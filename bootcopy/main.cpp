/*
 * The descriptors are ensured before run_bootcopy, whose status then passes through
 * close_standard_output.
 */
#include "bootcopy_main.h"
#include "standard_descriptors.h"
#include "standard_streams.h"

int main(int argc, char** argv)
{
    ensure_standard_descriptors();
    return close_standard_output(run_bootcopy(argc, argv), bootcopy_failure_status);
}
