// Taking the host folders' lock, and what the user is told when another run has it.
#include "RunGuard.h"

#include "texts/Texts.h"

#include "platform/system/Log.h"

namespace Transfer {

// Makes one attempt, in the constructor, to lock the folder that holds the host folders, and keeps
// the state it ended in for callers to check before they touch anything there.
const QString kLockFailedMsg = Texts::kLockFailedMsg;

RunGuard::RunGuard(const HostFolders& host) : lock_(platform::FolderLock::tryTake(folderHoldingHostFolders(host)))
{
    if (lock_.state() == platform::FolderLock::State::Failed)
        platform::log(QStringLiteral("cannot lock the host folders: %1").arg(lock_.status().message));
}

// The delegated constructor runs first, so a Failed lock is logged there and then told here, while
// Busy is told without a log line.
RunGuard::RunGuard(const HostFolders& host, Conversation& conversation) : RunGuard(host)
{
    switch (lock_.state()) {
    case platform::FolderLock::State::Held:
        break;
    case platform::FolderLock::State::Busy:
        conversation.tell(Outcome::Failure, Texts::kBusyMsg, Texts::kBusyMsg2);
        break;
    case platform::FolderLock::State::Failed:
        conversation.tell(Outcome::Failure, kLockFailedMsg, lockFailedMsg2(host));
        break;
    }
}

QString lockFailedMsg2(const HostFolders& host)
{
    return Texts::lockFailedMsg2(folderHoldingHostFolders(host));
}

}  // namespace Transfer
