// How long a URL read (Tool::readHttp, platform::readUrl) waits before it gives up: a minute by
// default, for every read of the process.
#pragma once

#include "brenvo/Export.h"

#include <chrono>

namespace platform BRENVO_EXPORT {

// The two limits of a read.
struct UrlReadTimeouts {
    std::chrono::milliseconds connect{60000};  // to set up the connection
    std::chrono::milliseconds idle{60000};     // with no byte arriving, once the read has started
};

// The timeouts in force: a minute each unless setUrlReadTimeouts changed them.
[[nodiscard]] UrlReadTimeouts urlReadTimeouts();

// Applies to every read that starts afterwards, on any thread.
void setUrlReadTimeouts(UrlReadTimeouts timeouts);

}  // namespace platform
