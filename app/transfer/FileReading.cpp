// Reading a file in pieces over open, fstat and read.
#include "FileReading.h"

#include "platform/system/Descriptor.h"
#include "platform/system/Paths.h"
#include "platform/system/RetryOnInterrupt.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

Status readFileInPieces(const QString& path, std::span<std::byte> buffer,
                        const std::function<void(std::span<const std::byte>)>& consume)
{
    if (!isUsablePath(path) || buffer.empty())
        return Status::failure(EINVAL, QStringLiteral("readFileInPieces: empty path or buffer, or a NUL in the path"));
    const QByteArray native = toNativePath(path);
    // O_NONBLOCK: a named pipe put in the file's place must not hold the open; it is refused below.
    const Descriptor file(
        retryOnInterrupt([&] { return ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); }));
    if (!file.isOpen())
        return errnoStatus("open", path);

    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return errnoStatus("fstat", path);
    if (!S_ISREG(info.st_mode))
        return Status::failure(EINVAL, QStringLiteral("readFileInPieces(%1): not a regular file").arg(path));
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errnoStatus("fcntl", path);
    (void)::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    for (;;) {
        const ssize_t length = retryOnInterrupt([&] { return ::read(file.get(), buffer.data(), buffer.size()); });
        if (length < 0)
            return errnoStatus("read", path);
        if (length == 0)
            return Status::success();
        consume(buffer.first(size_t(length)));
    }
}

FileReader::FileReader(int folderDescriptor, const std::string& relativePath) : name_(relativePath)
{
    // The name is made into a text only for a failure: a tree's worth of files are opened.
    const auto shownName = [&] { return fromNativePath(QByteArray::fromStdString(relativePath)); };
    file_ = Descriptor(retryOnInterrupt([&] {
        return ::openat(folderDescriptor, relativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    }));
    if (!file_.isOpen()) {
        status_ = errnoStatus("open", shownName());
        return;
    }
    struct stat info {};
    if (::fstat(file_.get(), &info) != 0) {
        status_ = errnoStatus("fstat", shownName());
    } else if (!S_ISREG(info.st_mode)) {
        status_ = Status::failure(EINVAL, QStringLiteral("FileReader(%1): not a regular file").arg(shownName()));
    } else {
        // O_NONBLOCK has no effect on a regular file, so it is not cleared.
        size_ = static_cast<quint64>(info.st_size);
        return;
    }
    file_.reset();
}

Status FileReader::readInPieces(std::span<std::byte> buffer,
                                const std::function<void(std::span<const std::byte>)>& consume)
{
    if (!status_.ok())
        return status_;
    if (buffer.empty())
        return Status::failure(EINVAL, QStringLiteral("FileReader: empty buffer"));
    // Readahead is worth a call only where the file is long enough to need more than one.
    if (size_ > buffer.size())
        (void)::posix_fadvise(file_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    quint64 total = 0;
    for (;;) {
        const ssize_t length = retryOnInterrupt([&] { return ::read(file_.get(), buffer.data(), buffer.size()); });
        if (length < 0)
            return errnoStatus("read", fromNativePath(QByteArray::fromStdString(name_)));
        if (length == 0)
            return Status::success();
        consume(buffer.first(size_t(length)));
        total += quint64(length);
        // A short read that reaches the length fstat gave is the end; a file that grew since
        // still gets the read that finds its new end.
        if (size_t(length) < buffer.size() && total == size_)
            return Status::success();
    }
}

}  // namespace platform
