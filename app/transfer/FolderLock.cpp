// The folder lock over open and flock.
#include "FolderLock.h"

#include "platform/system/Paths.h"
#include "platform/system/RetryOnInterrupt.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>

namespace platform {

FolderLock::FolderLock(Descriptor descriptor, State state, Status status)
    : descriptor_(std::move(descriptor)), state_(state), status_(std::move(status))
{
}

// Each call opens the folder anew, and flock ties the lock to that opening, so a second try on a
// held folder gives Busy even within the same process.
FolderLock FolderLock::tryTake(const QString& folder)
{
    if (!isUsablePath(folder))
        return FolderLock({}, State::Failed, Status::failure(EINVAL, QStringLiteral("FolderLock: an unusable path")));
    const QByteArray native = toNativePath(folder);
    // No O_CLOEXEC: the children are meant to hold the lock too (see the header).
    Descriptor descriptor(retryOnInterrupt(
        [&] { return ::open(native.constData(), O_RDONLY | O_DIRECTORY); }));  // NOLINT(android-cloexec-open)
    if (!descriptor.isOpen())
        return FolderLock({}, State::Failed, errnoStatus("open", folder));
    // Only this path moves the descriptor into the result; a lock object in any other state owns
    // none.
    if (retryOnInterrupt([&] { return ::flock(descriptor.get(), LOCK_EX | LOCK_NB); }) == 0)
        return FolderLock(std::move(descriptor), State::Held, Status::success());
    // Read errno at once, before a later call can change it. With LOCK_NB, EWOULDBLOCK means that
    // another opening holds a conflicting lock; any other error gives Failed.
    const bool busy = errno == EWOULDBLOCK;
    Status status = errnoStatus("flock", folder);
    return FolderLock({}, busy ? State::Busy : State::Failed, std::move(status));
}

}  // namespace platform
