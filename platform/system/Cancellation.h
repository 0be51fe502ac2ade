// Stopping work that runs on another thread, the child processes it started included.
#pragma once

#include "brenvo/Export.h"

#include <atomic>
#include <mutex>
#include <vector>

#include <sys/types.h>

namespace platform BRENVO_EXPORT {

// Shared between the thread that does the work and the one that may stop it.
class Cancellation {
public:
    Cancellation() = default;
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // Any thread, but not a signal handler: marks the work cancelled and ends every child that a
    // runner started under it (SIGTERM to the child's process group, so a shell and the program it
    // runs both end). Later calls, and calls after commit(), do nothing.
    void cancel();

    // True once cancel() has taken effect.
    [[nodiscard]] bool isCancelled() const { return cancelled_.load(); }

    // The work passes a point from which it must go to its end: false when it was cancelled
    // already; after true, cancel() does nothing.
    [[nodiscard]] bool commit();

    // For the runners. A child that leads its own process group is ended on cancel until it is
    // released; false when the work is cancelled already, and the caller must end the child.
    [[nodiscard]] bool adopt(pid_t processGroup);
    void release(pid_t processGroup);

private:
    std::atomic<bool> cancelled_{false};
    bool committed_ = false;
    std::mutex mutex_;
    std::vector<pid_t> processGroups_;
};

// While a scope lives, the process runners on its thread start their children under the
// cancellation: each child in a process group of its own, ended when the cancellation is
// cancelled; once it is, no new child starts. Scopes nest; the innermost counts.
class CancellationScope {
public:
    // Makes cancellation the current one on this thread until the scope ends.
    explicit CancellationScope(Cancellation& cancellation);
    ~CancellationScope();
    CancellationScope(const CancellationScope&) = delete;
    CancellationScope& operator=(const CancellationScope&) = delete;

    // The cancellation of the innermost scope on the calling thread; null outside any scope.
    [[nodiscard]] static Cancellation* current();

private:
    Cancellation* previous_;
};

}  // namespace platform
