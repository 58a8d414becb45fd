/*
 * Calls ensure_standard_descriptors first, then makes run_zdisasm's result the exit status.
 */
#include "zdisasm_main.h"
#include "standard_descriptors.h"

int main(int argc, char** argv)
{
    ensure_standard_descriptors();
    return run_zdisasm(argc, argv);
}
