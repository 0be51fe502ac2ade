// One run at a time: the lock that an export, an import or the start-up recovery holds on the
// folder of the host folders for as long as it works on them.
#pragma once

#include "HostFolders.h"
#include "Transfer.h"

#include "platform/FolderLock.h"

namespace Transfer {

class RunGuard {
public:
    // Takes the lock without waiting. When another run (window or command line) holds it, or it
    // cannot be taken at all, the conversation is told so as a failure and held() is false.
    RunGuard(const HostFolders& host, Conversation& conversation);

    // The same, telling nothing: for the recovery, which leaves a live run's folders alone.
    explicit RunGuard(const HostFolders& host);

    [[nodiscard]] bool held() const { return lock_.state() == platform::FolderLock::State::Held; }

private:
    platform::FolderLock lock_;
};

}  // namespace Transfer
