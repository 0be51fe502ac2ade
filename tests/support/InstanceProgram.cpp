// A program for the instance-check tests, copied under the names the tests need.
//
//   (no arguments)   write "ready" and a line feed, then wait for the end of standard input
//   check [...]      write the two instance checks' results as "name full", as in "1 0"; any
//                    further arguments are ignored
//   hold [...]       as with no arguments, for an instance started with arguments
#include "tool/Tool.h"

#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "check") == 0) {
        std::printf("%d %d\n", Tool::isAlreadyBootedCmdApp() ? 1 : 0, Tool::isAlreadyBootedCmdAppFullPath() ? 1 : 0);
        return 0;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char buffer[256];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
