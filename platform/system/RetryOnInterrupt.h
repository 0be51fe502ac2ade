// Repeating a system call that a signal interrupted before it could do anything.
#pragma once

#include <cerrno>

namespace platform {

// Calls call() again for as long as it fails with -1 and errno EINTR, and returns its first other
// result, errno as that call left it. Not for close(): Linux releases the descriptor even when
// close is interrupted, so a second close could hit a descriptor another thread has just opened.
template <typename Call>
[[nodiscard]] auto retryOnInterrupt(Call&& call) -> decltype(call())
{
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

}  // namespace platform
