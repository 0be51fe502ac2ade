// The terminal: whether a stream is one, and Ctrl-C turned into a request instead of the end.
#pragma once

#include "brenvo/Export.h"

#include <functional>
#include <thread>

#include <signal.h>

namespace platform BRENVO_EXPORT {

// True when the descriptor is open on a terminal (isatty).
[[nodiscard]] bool isTerminal(int descriptor);

// While it lives, Ctrl-C (SIGINT) no longer ends the program: onInterrupt is called on a thread of
// the watch's own instead, once for each SIGINT. SIGINT is blocked in the calling thread, and so in
// every thread started from it afterwards; make the watch before starting any. Afterwards a SIGINT
// that came too late to be watched is dropped, and the calling thread's mask is as before. When no
// thread can be started, nothing is watched and SIGINT keeps its own action.
class InterruptWatch {
public:
    // Starts watching; onInterrupt runs on the watch's thread.
    explicit InterruptWatch(std::function<void()> onInterrupt);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    sigset_t previousMask_{};
    std::jthread watcher_;
};

}  // namespace platform
