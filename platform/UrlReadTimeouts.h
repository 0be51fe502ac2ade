// How long a URL read waits before it gives up. Not installed: the library's callers get the
// defaults, and tests set short ones.
#pragma once

#include <chrono>

namespace platform {

struct UrlReadTimeouts {
    std::chrono::milliseconds connect{60000};  // to set up the connection
    std::chrono::milliseconds idle{60000};     // with no byte arriving, once the read has started
};

[[nodiscard]] UrlReadTimeouts urlReadTimeouts();

// Applies to every read that starts afterwards, on any thread.
void setUrlReadTimeouts(UrlReadTimeouts timeouts);

}  // namespace platform
