#include "bootcopy_main.h"

int main(int argc, char** argv)
{
    return run_bootcopy(argc, argv);
}
