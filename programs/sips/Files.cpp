// Opening the source and replacing the target by rename.
#include "Files.h"

#include "platform/system/Descriptor.h"
#include "platform/system/RetryOnInterrupt.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sips {
namespace {

// Opens the image to read and builds its replacement under a temporary name, so the target changes
// only by a rename at the end. Each factory checks its path, wraps a descriptor in a stdio stream
// and hands that stream to the returned object; on failure it fills message and returns nullopt. A
// null stream_ marks an object that no longer owns anything, which is what the moves, the
// destructors and commit rely on.
std::string withReason(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

}  // namespace

std::optional<SourceFile> SourceFile::open(const std::string& path, std::string& message)
{
    // O_NONBLOCK so that a FIFO without a writer cannot hold the tool up before it is refused.
    platform::Descriptor fd(platform::retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); }));
    if (!fd.isOpen()) {
        message = withReason(path, errno);
        return std::nullopt;
    }
    struct stat status {};
    // Checks the opened descriptor and not the path, so the answer holds for the very file that
    // will be read. If fstat fails, the zeroed status falls through to "is not a regular file".
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        message = path + (S_ISDIR(status.st_mode) ? ": is a folder, not an image file" : ": is not a regular file");
        return std::nullopt;
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    std::FILE* stream = ::fdopen(fd.get(), "rb");
    if (stream == nullptr) {
        message = withReason(path, errno);
        return std::nullopt;
    }
    (void)fd.release();  // the stream owns it now
    return SourceFile(stream);
}

// Leaves the other object with a null stream, so its destructor doesn't close the file a second
// time.
SourceFile::SourceFile(SourceFile&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}

SourceFile::~SourceFile()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
}

int SourceFile::descriptor() const
{
    return ::fileno(stream_);
}

std::string SourceFile::head(std::size_t size) const
{
    std::string bytes(size, '\0');
    // pread leaves the file offset alone, so decoding still starts where the stream stands. A
    // 5-byte file asked for 12 bytes gives 5; a read error gives an empty string.
    const ssize_t got = ::pread(descriptor(), bytes.data(), size, 0);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

std::optional<TargetFile> TargetFile::create(const std::string& target, std::string& message)
{
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        message = target + ": is a folder";
        return std::nullopt;
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // "out/a.jpg" becomes "out/.a.jpg.sips-XXXXXX". Staying in the target's folder keeps the later
    // rename within one file system. mkostemp overwrites the X's in this string, which then holds
    // the real name for unlink and rename.
    std::string temporary = folder + (folder.back() == '/' ? "" : "/") + "." + name + ".sips-XXXXXX";
    platform::Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.isOpen()) {
        message = withReason(target, errno);
        return std::nullopt;
    }
    // mkostemp makes the file 0600; the result gets the mode an ordinary new file would, or the
    // mode of the file it replaces.
    mode_t mode = 0;
    if (exists && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd.get(), mode);
    std::FILE* stream = ::fdopen(fd.get(), "wb");
    if (stream == nullptr) {
        message = withReason(target, errno);
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    (void)fd.release();  // the stream owns it now
    return TargetFile(stream, std::move(temporary), target);
}

TargetFile::TargetFile(TargetFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)), temporary_(std::move(other.temporary_)), target_(std::move(other.target_))
{
}

TargetFile::~TargetFile()
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        ::unlink(temporary_.c_str());
    }
}

int TargetFile::descriptor() const
{
    return ::fileno(stream_);
}

// Call at most once: the stream is gone afterwards, whatever the result.
bool TargetFile::commit(std::string& message)
{
    // ferror also catches a write that failed earlier, even when this last flush succeeds.
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    // Saved because fclose may change errno before the message is made.
    const int writeError = errno;
    // Clearing stream_ also turns off the destructor's clean-up, so each failure below must unlink
    // the temporary file itself.
    const bool closed = std::fclose(std::exchange(stream_, nullptr)) == 0;
    if (!written || !closed) {
        message = withReason(target_, written ? errno : writeError);
        ::unlink(temporary_.c_str());
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        message = withReason(target_, errno);
        ::unlink(temporary_.c_str());
        return false;
    }
    return true;
}

}  // namespace sips
