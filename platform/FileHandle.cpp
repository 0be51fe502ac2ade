// File handles and whole-file writes and reads over open, write, ftruncate and read.
#include "platform/FileHandle.h"

#include "platform/Paths.h"

#include <cerrno>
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

Status writeNewFile(const QString& path, const QByteArray& bytes)
{
    if (!isUsablePath(path))
        return Status::failure(ENOENT, QStringLiteral("writeNewFile: empty path, or a NUL in it"));
    const int descriptor = openRetrying(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (descriptor < 0)
        return errnoStatus("open", path);
    FileHandle handle(descriptor, path);
    if (Status written = handle.writeAll(bytes); !written)
        return written;
    return handle.close();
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
