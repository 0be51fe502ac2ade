// File handles and whole-file writes and reads over open, write, ftruncate and read.
#include "platform/FileHandle.h"

#include "platform/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

int openRetrying(const QString& path, int flags)
{
    const QByteArray native = toNativePath(path);
    int descriptor;
    // Not blocking while opening: a named pipe with nobody at its other end would hold the open
    // for good. So a write to it fails (ENXIO) and a read finds the end at once; reads and
    // writes afterwards block as usual.
    do {
        descriptor = ::open(native.constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return descriptor;
    const int status = ::fcntl(descriptor, F_GETFL);
    if (status < 0 || ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int saved = errno;
        ::close(descriptor);
        errno = saved;
        return -1;
    }
    return descriptor;
}

}  // namespace

std::optional<FileHandle> FileHandle::openForWriting(const QString& path)
{
    if (!isUsablePath(path))
        return std::nullopt;
    const int descriptor = openRetrying(path, O_WRONLY);
    if (descriptor < 0)
        return std::nullopt;
    return FileHandle(descriptor, path);
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_))
{
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        (void)close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

FileHandle::~FileHandle()
{
    (void)close();
}

Status FileHandle::seekToEnd()
{
    if (::lseek(descriptor_, 0, SEEK_END) < 0)
        return errnoStatus("lseek", path_);
    return Status::success();
}

quint64 FileHandle::size() const
{
    struct stat info{};
    if (::fstat(descriptor_, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<quint64>(info.st_size);
}

Status FileHandle::writeAll(const QByteArray& bytes)
{
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor_, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errnoStatus("write", path_);
        }
        next += written;
        left -= written;
    }
    return Status::success();
}

Status FileHandle::truncateAtOffset()
{
    struct stat info{};
    if (::fstat(descriptor_, &info) != 0)
        return errnoStatus("fstat", path_);
    if (!S_ISREG(info.st_mode))
        return Status::success();
    const off_t offset = ::lseek(descriptor_, 0, SEEK_CUR);
    if (offset < 0)
        return errnoStatus("lseek", path_);
    int rc;
    do {
        rc = ::ftruncate(descriptor_, offset);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return errnoStatus("ftruncate", path_);
    return Status::success();
}

Status FileHandle::sync()
{
    struct stat info{};
    // Only a regular file has content to make durable; fsync of a pipe or terminal fails.
    if (::fstat(descriptor_, &info) != 0 || !S_ISREG(info.st_mode))
        return Status::success();
    int rc;
    do {
        rc = ::fsync(descriptor_);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return errnoStatus("fsync", path_);
    return Status::success();
}

Status FileHandle::close()
{
    if (descriptor_ < 0)
        return Status::success();
    // Linux releases the descriptor even when close fails, so it is never retried.
    const int rc = ::close(std::exchange(descriptor_, -1));
    if (rc != 0 && errno != EINTR)
        return errnoStatus("close", path_);
    return Status::success();
}

namespace {

enum class Durability { AsWritten, OnDisk };

// Writes bytes through the handle, with OnDisk waits until they are on disk, and closes it: the
// file is only as good as the last of these.
Status writeAndClose(FileHandle& handle, const QByteArray& bytes, Durability durability)
{
    Status written = handle.writeAll(bytes);
    if (written && durability == Durability::OnDisk)
        written = handle.sync();
    const Status closed = handle.close();
    return written ? closed : written;
}

// The folder part and the last component of a resolved path.
std::pair<QByteArray, QByteArray> splitFolder(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return {slash <= 0 ? QByteArray("/") : target.left(slash), target.mid(slash + 1)};
}

// A new file, made exclusively so that on failure it is ours to take away again. Nullopt when
// something is there after all (a dangling link, or a racing creator).
std::optional<Status> writeExclusively(const QString& path, const QByteArray& native, const QByteArray& bytes)
{
    int descriptor;
    do {
        descriptor = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return errno == EEXIST ? std::nullopt : std::optional<Status>(errnoStatus("open", path));
    FileHandle handle = FileHandle::adopt(descriptor, path);
    const Status written = writeAndClose(handle, bytes, Durability::AsWritten);
    if (!written)
        ::unlink(native.constData());
    return written;
}

// An existing regular file replaced whole: the bytes go into a new file beside it, which takes its
// name only once every byte is on disk, so a failed write (a full disk) leaves the old content as
// it was. Through a link, the file the link leads to is replaced. Nullopt when no new file can be
// made beside it (the folder takes no new entries); a full file system is a failure, since writing
// in place would cut the old content off before running out of room for the new.
std::optional<Status> replaceWhole(const QString& path, const QByteArray& native, const struct stat& existing,
                                   const QByteArray& bytes)
{
    // The replacement must have the old file's owner, which only root can give it: another
    // user's file that this process may write is written in place, so it stays that user's (and
    // a folder with the sticky bit, such as /tmp, would not let the replacement take its name).
    const bool root = ::geteuid() == 0;
    if (!root && existing.st_uid != ::geteuid())
        return std::nullopt;
    char resolved[PATH_MAX];
    if (::realpath(native.constData(), resolved) == nullptr)
        return std::nullopt;
    const QByteArray target(resolved);
    const auto [folder, name] = splitFolder(target);
    QByteArray temporary = folder + "/." + name + ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOSPC || errno == EDQUOT)
            return errnoStatus("mkostemp", path);
        return std::nullopt;
    }
    FileHandle handle = FileHandle::adopt(descriptor, path);
    // Owner and group first, since a change of owner clears the set-user-id and set-group-id bits
    // that the permissions then put back. A group this process cannot give (one it is not in)
    // means writing in place after all.
    if (::fchown(descriptor, root ? existing.st_uid : static_cast<uid_t>(-1), existing.st_gid) != 0) {
        ::unlink(temporary.constData());
        return std::nullopt;
    }
    Status written =
        ::fchmod(descriptor, existing.st_mode & 07777) == 0 ? Status::success() : errnoStatus("fchmod", path);
    // On disk before it takes the name, so that a crash cannot swap the old content for a file
    // whose blocks never arrived.
    if (written)
        written = writeAndClose(handle, bytes, Durability::OnDisk);
    if (written && ::rename(temporary.constData(), target.constData()) != 0)
        written = errnoStatus("rename", path);
    if (!written)
        ::unlink(temporary.constData());
    return written;
}

}  // namespace

Status writeNewFile(const QString& path, const QByteArray& bytes)
{
    if (!isUsablePath(path))
        return Status::failure(ENOENT, QStringLiteral("writeNewFile: empty path, or a NUL in it"));
    const QByteArray native = toNativePath(path);

    struct stat existing{};
    if (::stat(native.constData(), &existing) != 0) {
        if (errno != ENOENT)
            return errnoStatus("stat", path);
        if (std::optional<Status> created = writeExclusively(path, native, bytes))
            return *created;
    } else if (S_ISREG(existing.st_mode) && existing.st_nlink == 1) {
        // Replacing goes by the folder's permission, writing in place by the file's: a file that
        // may not be written stays as it is either way.
        if (::access(native.constData(), W_OK) != 0)
            return errnoStatus("access", path);
        if (std::optional<Status> replaced = replaceWhole(path, native, existing, bytes))
            return *replaced;
    }

    // Devices, pipes, files with several names, and files in folders that take no new entries
    // are written in place.
    const int descriptor = openRetrying(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (descriptor < 0)
        return errnoStatus("open", path);
    FileHandle handle(descriptor, path);
    if (Status written = handle.writeAll(bytes); !written)
        return written;
    return handle.close();
}

Status writeFileDurably(const QString& path, const QByteArray& bytes)
{
    if (!isUsablePath(path))
        return Status::failure(ENOENT, QStringLiteral("writeFileDurably: empty path, or a NUL in it"));
    const QByteArray native = toNativePath(path);
    const auto [folder, name] = splitFolder(native);
    QByteArray temporary = folder + "/." + name + ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return errnoStatus("mkostemp", path);
    FileHandle handle = FileHandle::adopt(descriptor, path);
    Status written = writeAndClose(handle, bytes, Durability::OnDisk);
    if (written && ::rename(temporary.constData(), native.constData()) != 0)
        written = errnoStatus("rename", path);
    if (!written) {
        ::unlink(temporary.constData());
        return written;
    }
    // The new name is durable only once the folder that holds it is.
    const int folderDescriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0)
        return errnoStatus("open", path);
    const int synced = ::fsync(folderDescriptor);
    const int syncError = errno;
    ::close(folderDescriptor);
    if (synced != 0) {
        errno = syncError;
        return errnoStatus("fsync", path);
    }
    return Status::success();
}

std::optional<QByteArray> readWholeFile(const QString& path)
{
    if (!isUsablePath(path))
        return std::nullopt;
    const int descriptor = openRetrying(path, O_RDONLY);
    if (descriptor < 0)
        return std::nullopt;
    FileHandle owner(descriptor, path);
    struct stat info{};
    QByteArray content;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode))
        content.reserve(static_cast<qsizetype>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        content.append(chunk, got);
    }
    return content;
}

}  // namespace platform
