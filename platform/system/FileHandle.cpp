// File handles and whole-file writes and reads over open, write, ftruncate and read.
#include "platform/system/FileHandle.h"

#include "platform/system/Paths.h"
#include "platform/system/Result.h"
#include "platform/system/RetryOnInterrupt.h"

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

// Fails, saying why, when the item cannot be opened.
Result<Descriptor> openBlocking(const QString& path, int flags)
{
    const QByteArray native = toNativePath(path);
    // Not blocking while opening: a named pipe with nobody at its other end would hold the open
    // for good. So a write to it fails (ENXIO) and a read finds the end at once; reads and
    // writes afterwards block as usual.
    Descriptor descriptor(
        retryOnInterrupt([&] { return ::open(native.constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666); }));
    if (!descriptor.isOpen())
        return errnoStatus("open", path);
    const int status = ::fcntl(descriptor.get(), F_GETFL);
    if (status < 0 || ::fcntl(descriptor.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return errnoStatus("fcntl", path);
    return descriptor;
}

}  // namespace

Result<FileHandle> FileHandle::openForWriting(const QString& path)
{
    if (!isUsablePath(path))
        return Status::failure(ENOENT, QStringLiteral("openForWriting: empty path, or a NUL in it"));
    Result<Descriptor> descriptor = openBlocking(path, O_WRONLY);
    if (!descriptor)
        return descriptor.status();
    return FileHandle(*std::move(descriptor), path);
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

// A file this call made, removed again when it goes unless it was kept: a new file whose write
// failed, or a temporary one that never took its final name, is not left behind.
class OwnFile {
public:
    // Makes a new file from pattern, whose last six characters are "XXXXXX" (mkostemp), readable
    // and writable by the owner only; path names it in failures.
    [[nodiscard]] static Result<OwnFile> createTemporary(QByteArray pattern, const QString& path)
    {
        const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor < 0)
            return errnoStatus("mkostemp", path);
        return OwnFile(descriptor, std::move(pattern), path);
    }

    // Takes charge of descriptor, a file this call has just made exclusively at native.
    [[nodiscard]] static OwnFile adopt(int descriptor, QByteArray native, const QString& path)
    {
        return OwnFile(descriptor, std::move(native), path);
    }

    OwnFile(OwnFile&& other) noexcept
        : handle_(std::move(other.handle_)),
          descriptor_(other.descriptor_),
          native_(std::move(other.native_)),
          kept_(std::exchange(other.kept_, true))
    {
    }
    OwnFile& operator=(OwnFile&&) = delete;
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;
    ~OwnFile()
    {
        if (!kept_)
            ::unlink(native_.constData());
    }

    [[nodiscard]] FileHandle& handle() { return handle_; }
    // The file's descriptor, until the handle is closed.
    [[nodiscard]] int descriptor() const { return descriptor_; }

    // Gives the file the name target, replacing what is there; it is kept from then on.
    [[nodiscard]] Status renameTo(const QByteArray& target, const QString& path)
    {
        if (::rename(native_.constData(), target.constData()) != 0)
            return errnoStatus("rename", path);
        kept_ = true;
        return Status::success();
    }

    // The file stays where it is.
    void keep() { kept_ = true; }

private:
    OwnFile(int descriptor, QByteArray native, const QString& path)
        : handle_(FileHandle::adopt(descriptor, path)), descriptor_(descriptor), native_(std::move(native))
    {
    }

    FileHandle handle_;
    int descriptor_;
    QByteArray native_;
    bool kept_ = false;
};

// Whether a way of writing a file applied. One that does not (NotThisWay) leaves everything as it
// was, and the bytes are written in place instead.
enum class Written { Done, NotThisWay };

// A new file, made exclusively so that on failure it is ours to take away again. NotThisWay when
// something is there after all (a dangling link, or a racing creator).
Result<Written> writeExclusively(const QString& path, const QByteArray& native, const QByteArray& bytes)
{
    const int descriptor =
        retryOnInterrupt([&] { return ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (descriptor < 0) {
        if (errno == EEXIST)
            return Written::NotThisWay;
        return errnoStatus("open", path);
    }
    OwnFile file = OwnFile::adopt(descriptor, native, path);
    if (const Status written = writeAndClose(file.handle(), bytes, Durability::AsWritten); !written)
        return written;
    file.keep();
    return Written::Done;
}

// An existing regular file replaced whole: the bytes go into a new file beside it, which takes its
// name only once every byte is on disk, so a failed write (a full disk) leaves the old content as
// it was. Through a link, the file the link leads to is replaced. NotThisWay when no new file can
// be made beside it (the folder takes no new entries); a full file system is a failure, since
// writing in place would cut the old content off before running out of room for the new.
Result<Written> replaceWhole(const QString& path, const QByteArray& native, const struct stat& existing,
                             const QByteArray& bytes)
{
    // The replacement must have the old file's owner, which only root can give it: another
    // user's file that this process may write is written in place, so it stays that user's (and
    // a folder with the sticky bit, such as /tmp, would not let the replacement take its name).
    const bool root = ::geteuid() == 0;
    if (!root && existing.st_uid != ::geteuid())
        return Written::NotThisWay;
    char resolved[PATH_MAX];
    if (::realpath(native.constData(), resolved) == nullptr)
        return Written::NotThisWay;
    const QByteArray target(resolved);
    const auto [folder, name] = splitFolder(target);
    Result<OwnFile> temporary = OwnFile::createTemporary(folder + "/." + name + ".XXXXXX", path);
    if (!temporary) {
        if (temporary.error() == ENOSPC || temporary.error() == EDQUOT)
            return temporary.status();
        return Written::NotThisWay;
    }
    // Owner and group first, since a change of owner clears the set-user-id and set-group-id bits
    // that the permissions then put back. A group this process cannot give (one it is not in)
    // means writing in place after all.
    if (::fchown(temporary->descriptor(), root ? existing.st_uid : static_cast<uid_t>(-1), existing.st_gid) != 0)
        return Written::NotThisWay;
    if (::fchmod(temporary->descriptor(), existing.st_mode & 07777) != 0)
        return errnoStatus("fchmod", path);
    // On disk before it takes the name, so that a crash cannot swap the old content for a file
    // whose blocks never arrived.
    if (const Status written = writeAndClose(temporary->handle(), bytes, Durability::OnDisk); !written)
        return written;
    if (const Status renamed = temporary->renameTo(target, path); !renamed)
        return renamed;
    return Written::Done;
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
        const Result<Written> created = writeExclusively(path, native, bytes);
        if (!created)
            return created.status();
        if (*created == Written::Done)
            return Status::success();
    } else if (S_ISREG(existing.st_mode) && existing.st_nlink == 1) {
        // Replacing goes by the folder's permission, writing in place by the file's: a file that
        // may not be written stays as it is either way.
        if (::access(native.constData(), W_OK) != 0)
            return errnoStatus("access", path);
        const Result<Written> replaced = replaceWhole(path, native, existing, bytes);
        if (!replaced)
            return replaced.status();
        if (*replaced == Written::Done)
            return Status::success();
    }

    // Devices, pipes, files with several names, and files in folders that take no new entries
    // are written in place.
    Result<Descriptor> descriptor = openBlocking(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (!descriptor)
        return descriptor.status();
    FileHandle handle = FileHandle::adopt(descriptor->release(), path);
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
    Result<OwnFile> temporary = OwnFile::createTemporary(folder + "/." + name + ".XXXXXX", path);
    if (!temporary)
        return temporary.status();
    if (const Status written = writeAndClose(temporary->handle(), bytes, Durability::OnDisk); !written)
        return written;
    if (const Status renamed = temporary->renameTo(native, path); !renamed)
        return renamed;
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
    const Result<Descriptor> file = openBlocking(path, O_RDONLY);
    if (!file)
        return std::nullopt;
    const int descriptor = file->get();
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
