// The entry point of ql-mask-preset: the window without arguments, the command line with them.
#include "CommandLine.h"
#include "Launch.h"

int main(int argc, char** argv)
{
    if (argc > 1)
        return Transfer::commandLineMain(argc, argv);
    return applicationMain(argc, argv);
}
