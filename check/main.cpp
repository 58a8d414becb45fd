/*
 * Makes run_check's result, 1 for a failure, the process exit status.
 */
#include "check_main.h"

int main(int argc, char** argv)
{
    return run_check(argc, argv);
}
