#include "zdisasm_main.h"

int main(int argc, char** argv)
{
    return run_zdisasm(argc, argv);
}
