// Cancellation: a flag, the process groups to end, and the calling thread's scope.
#include "platform/system/Cancellation.h"

#include <algorithm>

#include <signal.h>

namespace platform BRENVO_EXPORT {
namespace {

// One mutex orders cancelling, committing and group registration, while a per-thread pointer gives
// runners the innermost scope's cancellation.
thread_local Cancellation* currentCancellation = nullptr;

}  // namespace

void Cancellation::cancel()
{
    const std::lock_guard lock(mutex_);
    // After commit() the exchange is skipped, so isCancelled() stays false.
    if (committed_ || cancelled_.exchange(true))
        return;
    for (const pid_t group : processGroups_) ::kill(-group, SIGTERM);
}

bool Cancellation::commit()
{
    const std::lock_guard lock(mutex_);
    committed_ = !cancelled_.load();
    return committed_;
}

bool Cancellation::adopt(pid_t processGroup)
{
    const std::lock_guard lock(mutex_);
    // Under the lock, a group is either listed before cancel() signals or refused here.
    if (cancelled_.load())
        return false;
    processGroups_.push_back(processGroup);
    return true;
}

void Cancellation::release(pid_t processGroup)
{
    const std::lock_guard lock(mutex_);
    // A group left listed after it ends could have its number reused, and cancel() would signal
    // strangers.
    std::erase(processGroups_, processGroup);
}

CancellationScope::CancellationScope(Cancellation& cancellation) : previous_(currentCancellation)
{
    currentCancellation = &cancellation;
}

CancellationScope::~CancellationScope()
{
    // Right only if scopes end in reverse order, on their own thread.
    currentCancellation = previous_;
}

Cancellation* CancellationScope::current()
{
    return currentCancellation;
}

}  // namespace platform
