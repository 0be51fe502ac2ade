// The folder lock over open and flock.
#include "platform/FolderLock.h"

#include "platform/Paths.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FolderLock::FolderLock(int descriptor, State state, Status status)
    : descriptor_(descriptor), state_(state), status_(std::move(status))
{
}

FolderLock FolderLock::tryTake(const QString& folder)
{
    if (!isUsablePath(folder))
        return FolderLock(-1, State::Failed, Status::failure(EINVAL, QStringLiteral("FolderLock: an unusable path")));
    const QByteArray native = toNativePath(folder);
    int descriptor = -1;
    // No O_CLOEXEC: the children are meant to hold the lock too (see the header).
    do {
        descriptor = ::open(native.constData(), O_RDONLY | O_DIRECTORY);  // NOLINT(android-cloexec-open)
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return FolderLock(-1, State::Failed, errnoStatus("open", folder));
    int rc = -1;
    do {
        rc = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return FolderLock(descriptor, State::Held, Status::success());
    const bool busy = errno == EWOULDBLOCK;
    Status status = errnoStatus("flock", folder);
    ::close(descriptor);
    return FolderLock(-1, busy ? State::Busy : State::Failed, std::move(status));
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), state_(other.state_), status_(std::move(other.status_))
{
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        state_ = other.state_;
        status_ = std::move(other.status_);
    }
    return *this;
}

FolderLock::~FolderLock()
{
    // Closing this descriptor frees the lock unless a child still holds its copy.
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

}  // namespace platform
