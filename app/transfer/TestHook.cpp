// The named stops of the export and import steps, for the tests that kill the program there.
#include "TestHook.h"

#include <cstdlib>
#include <string_view>

#include <signal.h>

namespace Transfer {

void stopForTestsAt(const char* step)
{
    const char* wanted = std::getenv("QL_MASK_PRESET_STOP_AT");
    if (wanted == nullptr)
        return;
    // A list separated by commas stops at each of its steps.
    std::string_view steps(wanted);
    while (!steps.empty()) {
        const size_t comma = steps.find(',');
        if (steps.substr(0, comma) == step) {
            ::raise(SIGSTOP);
            return;
        }
        steps = comma == std::string_view::npos ? std::string_view() : steps.substr(comma + 1);
    }
}

}  // namespace Transfer
