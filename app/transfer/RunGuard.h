// One run at a time: the lock that an export, an import or the start-up recovery holds on the
// folder of the host folders for as long as it works on them.
#pragma once

#include "Conversation.h"
#include "HostFolders.h"

#include "FolderLock.h"

namespace Transfer {

class RunGuard {
public:
    // Takes the lock without waiting. When another run (window or command line) holds it, or it
    // cannot be taken at all, the conversation is told so as a failure and held() is false.
    RunGuard(const HostFolders& host, Conversation& conversation);

    // The same, telling nothing: for the recovery, which leaves a live run's folders alone.
    explicit RunGuard(const HostFolders& host);

    [[nodiscard]] bool held() const { return lock_.state() == platform::FolderLock::State::Held; }
    [[nodiscard]] platform::FolderLock::State state() const { return lock_.state(); }

private:
    platform::FolderLock lock_;
};

// What the user is told when the lock on the host folders cannot be taken at all.
extern const QString kLockFailedMsg;
[[nodiscard]] QString lockFailedMsg2(const HostFolders& host);

}  // namespace Transfer
