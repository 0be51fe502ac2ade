// An exclusive lock on a folder, held for as long as the object lives and by every child
// started meanwhile.
#pragma once

#include "platform/system/Descriptor.h"
#include "platform/system/Status.h"

#include <QString>

namespace platform {

// flock(LOCK_EX | LOCK_NB) on the folder itself, so that nothing is created inside it. The lock
// belongs to the open descriptor, which is deliberately inherited by child processes: when the
// program is killed while a child still writes, the lock lasts until that child has gone too, and
// a run that comes after cannot mistake the child's work for a leftover. The kernel frees the
// lock when the last holder ends, however it ends.
class FolderLock {
public:
    // What tryTake achieved.
    enum class State {
        Held,    // the lock is this object's until it ends
        Busy,    // another descriptor holds it: a live run, or a child of one
        Failed,  // the folder cannot be opened or locked; status() says why
    };

    // Opens folder and tries the lock once, without waiting.
    [[nodiscard]] static FolderLock tryTake(const QString& folder);

    // Closing the descriptor frees the lock unless a child still holds its copy.
    FolderLock(FolderLock&& other) noexcept = default;
    FolderLock& operator=(FolderLock&& other) noexcept = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() = default;

    // Whether the lock is held, and why not when it is not.
    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] const Status& status() const { return status_; }

private:
    FolderLock(Descriptor descriptor, State state, Status status);

    Descriptor descriptor_;
    State state_ = State::Failed;
    Status status_;
};

}  // namespace platform
