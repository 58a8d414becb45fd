/*
 * Hands the command line to run_picconv and returns its exit status.
 */
#include "picconv_main.h"

int main(int argc, char** argv)
{
    return run_picconv(argc, argv);
}
