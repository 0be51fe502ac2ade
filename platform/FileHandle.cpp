// File handles and whole-file writes and reads over open, write, ftruncate and read.
#include "platform/FileHandle.h"

#include "platform/Paths.h"
#include "platform/RetryOnInterrupt.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform BRENVO_EXPORT {
namespace {

// Not open (errno set) when the item cannot be opened.
Descriptor openBlocking(const QString& path, int flags)
{
    const QByteArray native = toNativePath(path);
    // Not blocking while opening: a named pipe with nobody at its other end would hold the open
    // for good. So a write to it fails (ENXIO) and a read finds the end at once; reads and
    // writes afterwards block as usual.
    Descriptor descriptor(
        retryOnInterrupt([&] { return ::open(native.constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666); }));
    if (!descriptor.isOpen())
        return descriptor;
    const int status = ::fcntl(descriptor.get(), F_GETFL);
    if (status < 0 || ::fcntl(descriptor.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        descriptor.reset();
    return descriptor;
}

}  // namespace

std::optional<FileHandle> FileHandle::openForWriting(const QString& path)
{
    if (!isUsablePath(path))
        return std::nullopt;
    Descriptor descriptor = openBlocking(path, O_WRONLY);
    if (!descriptor.isOpen())
        return std::nullopt;
    return FileHandle(std::move(descriptor), path);
}

Status FileHandle::seekToEnd()
{
    if (::lseek(descriptor_.get(), 0, SEEK_END) < 0)
        return errnoStatus("lseek", path_);
    return Status::success();
}

quint64 FileHandle::size() const
{
    struct stat info{};
    if (::fstat(descriptor_.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<quint64>(info.st_size);
}

Status FileHandle::writeAll(const QByteArray& bytes)
{
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written =
            retryOnInterrupt([&] { return ::write(descriptor_.get(), next, static_cast<size_t>(left)); });
        if (written < 0)
            return errnoStatus("write", path_);
        next += written;
        left -= written;
    }
    return Status::success();
}

Status FileHandle::truncateAtOffset()
{
    struct stat info{};
    if (::fstat(descriptor_.get(), &info) != 0)
        return errnoStatus("fstat", path_);
    if (!S_ISREG(info.st_mode))
        return Status::success();
    const off_t offset = ::lseek(descriptor_.get(), 0, SEEK_CUR);
    if (offset < 0)
        return errnoStatus("lseek", path_);
    if (retryOnInterrupt([&] { return ::ftruncate(descriptor_.get(), offset); }) != 0)
        return errnoStatus("ftruncate", path_);
    return Status::success();
}

Status FileHandle::sync()
{
    struct stat info{};
    // Only a regular file has content to make durable; fsync of a pipe or terminal fails.
    if (::fstat(descriptor_.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return Status::success();
    if (retryOnInterrupt([&] { return ::fsync(descriptor_.get()); }) != 0)
        return errnoStatus("fsync", path_);
    return Status::success();
}

Status FileHandle::close()
{
    // Linux releases the descriptor even when close fails, so it is never retried.
    if (descriptor_.close() != 0 && errno != EINTR)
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
    const int descriptor =
        retryOnInterrupt([&] { return ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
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
    Descriptor descriptor = openBlocking(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (!descriptor.isOpen())
        return errnoStatus("open", path);
    FileHandle handle = FileHandle::adopt(descriptor.release(), path);
    if (Status written = handle.writeAll(bytes); !written)
        return written;
    return handle.close();
}

Status writeFileDurably(const QString& path, const QByteArray& bytes)
{
    if (!isUsablePath(path))
        return Status::failure(ENOENT, QStringLiteral("writeFileDurably: empty path, or a NUL in it"));
    const QByteArray native = toNativePath(path);
    // A bare name lives in the current folder, not at the top of the file system.
    // Named variables, not a structured binding: the folder is captured by a lambda below, which
    // clang before version 16 does not allow for a binding.
    QByteArray folder = QByteArrayLiteral(".");
    QByteArray name = native;
    if (native.contains('/'))
        std::tie(folder, name) = splitFolder(native);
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
    const Descriptor folderDescriptor(
        retryOnInterrupt([&] { return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!folderDescriptor.isOpen())
        return errnoStatus("open", path);
    if (retryOnInterrupt([&] { return ::fsync(folderDescriptor.get()); }) != 0)
        return errnoStatus("fsync", path);
    return Status::success();
}

std::optional<QByteArray> readWholeFile(const QString& path)
{
    if (!isUsablePath(path))
        return std::nullopt;
    const Descriptor file = openBlocking(path, O_RDONLY);
    if (!file.isOpen())
        return std::nullopt;
    const int descriptor = file.get();
    struct stat info{};
    QByteArray content;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode))
        content.reserve(static_cast<qsizetype>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = retryOnInterrupt([&] { return ::read(descriptor, chunk, sizeof chunk); });
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        content.append(chunk, got);
    }
    return content;
}

}  // namespace platform
