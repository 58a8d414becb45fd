/*
 * Passes the command line to run_zreport and returns its status.
 */
#include "zreport_main.h"

int main(int argc, char** argv)
{
    return run_zreport(argc, argv);
}
