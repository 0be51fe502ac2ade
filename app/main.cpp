// The entry point of ql-mask-preset.
#include "Launch.h"

int main(int argc, char** argv)
{
    return applicationMain(argc, argv);
}
