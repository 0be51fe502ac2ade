// Terminal queries over isatty, and the interrupt watch over sigtimedwait.
#include "platform/system/Terminal.h"

#include <cerrno>
#include <ctime>
#include <system_error>

#include <pthread.h>
#include <unistd.h>

namespace platform BRENVO_EXPORT {
namespace {

sigset_t interruptSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

bool isTerminal(int descriptor)
{
    return ::isatty(descriptor) == 1;
}

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt)
{
    const sigset_t interrupt = interruptSet();
    ::pthread_sigmask(SIG_BLOCK, &interrupt, &previousMask_);
    try {
        watcher_ = std::jthread([interrupt, onInterrupt = std::move(onInterrupt)](const std::stop_token& stop) {
            // A short wait, so that the end of the watch is noticed soon.
            const timespec wait{0, 100 * 1000 * 1000};
            while (!stop.stop_requested()) {
                if (::sigtimedwait(&interrupt, nullptr, &wait) == SIGINT && !stop.stop_requested())
                    onInterrupt();
            }
        });
    } catch (const std::system_error&) {
        // No thread to watch with: SIGINT keeps its own action rather than being lost.
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
}

InterruptWatch::~InterruptWatch()
{
    if (!watcher_.joinable())
        return;
    watcher_.request_stop();
    // A SIGINT of our own, to the watcher alone, ends its wait at once.
    ::pthread_kill(watcher_.native_handle(), SIGINT);
    watcher_.join();
    const sigset_t interrupt = interruptSet();
    const timespec now{0, 0};
    while (::sigtimedwait(&interrupt, nullptr, &now) == SIGINT) {
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

}  // namespace platform
