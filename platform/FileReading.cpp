// Reading a file in pieces over open, fstat and read.
#include "platform/FileReading.h"

#include "platform/Descriptor.h"
#include "platform/Paths.h"
#include "platform/RetryOnInterrupt.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Streams a regular file through the caller's buffer: it opens the file, checks through the
// descriptor what was opened, makes reads blocking again and then alternates read and consume
// until read reports the end. The span given to consume points into buffer and is overwritten by
// the next read, so its bytes must be used or copied before consume returns.
Status readFileInPieces(const QString& path, std::span<std::byte> buffer,
                        const std::function<void(std::span<const std::byte>)>& consume)
{
    // With an empty buffer, read would return 0 at once, which the loop below would take for the
    // end of the file.
    if (!isUsablePath(path) || buffer.empty())
        return Status::failure(EINVAL, QStringLiteral("readFileInPieces: empty path or buffer, or a NUL in the path"));
    const QByteArray native = toNativePath(path);
    // O_NONBLOCK: a named pipe put in the file's place must not hold the open; it is refused below.
    const Descriptor file(
        retryOnInterrupt([&] { return ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); }));
    // A symbolic link as the last component ends here with ELOOP; links among the folders before
    // it are still followed.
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
        // An empty file comes here on the first pass and succeeds without a call to consume.
        if (length == 0)
            return Status::success();
        consume(buffer.first(size_t(length)));
    }
}

}  // namespace platform
