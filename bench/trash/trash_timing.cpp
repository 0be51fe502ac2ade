// Moves every path given on the command line to the Trash with BrenvoPath::moveTrashFileOrFolder,
// for the Trash benchmark (bench/trash/run-trash-bench.sh). Exit status 1 when any item stayed.
#include "files/BrenvoPath+Trash.h"

#include "platform/system/Paths.h"

#include <cstdio>

int main(int argc, char** argv)
{
    int failures = 0;
    for (int index = 1; index < argc; ++index) {
        if (!BrenvoPath::moveTrashFileOrFolder(platform::fromNativePath(QByteArray(argv[index])))) {
            std::fprintf(stderr, "not moved: %s\n", argv[index]);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
