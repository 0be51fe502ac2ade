// The named stops of the export and import steps, for the tests that kill the program there.
#include "TestHook.h"

#include <cstdlib>
#include <cstring>

#include <signal.h>

namespace Transfer {

void stopForTestsAt(const char* step)
{
    const char* wanted = std::getenv("QL_MASK_PRESET_STOP_AT");
    if (wanted != nullptr && std::strcmp(wanted, step) == 0)
        ::raise(SIGSTOP);
}

}  // namespace Transfer
