// Tree walks and folder listings over openat, fdopendir and readdir.
#include "platform/system/DirectoryWalk.h"

#include "platform/system/Descriptor.h"
#include "platform/system/Paths.h"
#include "platform/system/RetryOnInterrupt.h"
#include "platform/system/ThreadSanitizerBuild.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform BRENVO_EXPORT {
namespace {

// Owns an open folder stream, and through it the stream's descriptor.
class FolderStream {
public:
    FolderStream() = default;
    explicit FolderStream(DIR* stream) : stream_(stream) {}
    FolderStream(FolderStream&& other) noexcept : stream_(other.stream_) { other.stream_ = nullptr; }
    FolderStream& operator=(FolderStream&& other) noexcept
    {
        if (this != &other) {
            reset();
            stream_ = other.stream_;
            other.stream_ = nullptr;
        }
        return *this;
    }
    FolderStream(const FolderStream&) = delete;
    FolderStream& operator=(const FolderStream&) = delete;
    ~FolderStream() { reset(); }

    [[nodiscard]] DIR* get() const { return stream_; }
    [[nodiscard]] int descriptor() const { return ::dirfd(stream_); }

private:
    void reset()
    {
        if (stream_ != nullptr)
            ::closedir(stream_);
        stream_ = nullptr;
    }

    DIR* stream_ = nullptr;
};

// Opens the folder at path, relative to the folder behind at (or to the current folder for
// AT_FDCWD). Extra flags such as O_NOFOLLOW refuse anything but a real folder.
// The failure names path as given, relative to at.
Result<FolderStream> openFolder(int at, const char* path, int extraFlags)
{
    Descriptor descriptor(
        retryOnInterrupt([&] { return ::openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags); }));
    if (!descriptor.isOpen())
        return errnoStatus("open", fromNativePath(QByteArray(path)));
    DIR* stream = ::fdopendir(descriptor.get());
    if (stream == nullptr)
        return errnoStatus("fdopendir", fromNativePath(QByteArray(path)));
    // The stream owns the descriptor from here on.
    (void)descriptor.release();
    return FolderStream(stream);
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The kind a folder listing's entry type tells; a link or an unknown type tells nothing yet.
// A mode from stat is first turned into the same type with IFTODT.
ItemKind kindOfType(unsigned char type)
{
    switch (type) {
    case DT_DIR: return ItemKind::Folder;
    case DT_REG: return ItemKind::File;
    case DT_LNK:
    case DT_UNKNOWN: return ItemKind::Missing;
    default: return ItemKind::Other;
    }
}

// The kind of the item name in folder, a final link followed.
ItemKind followedKindAt(int folder, const char* name)
{
    struct stat info{};
    if (::fstatat(folder, name, &info, 0) != 0)
        return ItemKind::Missing;
    return kindOfType(IFTODT(info.st_mode));
}

std::optional<quint64> ownSizeAt(int folder, const char* name)
{
    struct stat info{};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return static_cast<quint64>(info.st_size);
}

std::optional<std::string> linkTargetAt(int folder, const char* name)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name, target.data(), target.size());
        if (length < 0)
            return std::nullopt;
        // A target that fills the buffer may have been cut short: ask again with more room.
        if (size_t(length) < target.size()) {
            target.resize(size_t(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

struct Level {
    FolderStream stream;
    size_t pathLength;  // the length of this folder's own relative path in the walk's buffer
};

}  // namespace

std::optional<quint64> WalkEntry::ownSize() const
{
    return ownSizeAt(folderDescriptor_, name_.data());
}

std::optional<std::string> WalkEntry::linkTarget() const
{
    return linkTargetAt(folderDescriptor_, name_.data());
}

class TreeWalker {
public:
    static Status walk(const QString& folder, const WalkVisitor& visit)
    {
        Result<FolderStream> root = openFolder(AT_FDCWD, toNativePath(folder).constData(), 0);
        if (!root)
            return root.status();

        std::vector<Level> levels;
        levels.push_back({std::move(*root), 0});
        std::string path;
        path.reserve(4096);
        WalkEntry entry;

        while (!levels.empty()) {
            DIR* stream = levels.back().stream.get();
            const int folderDescriptor = levels.back().stream.descriptor();
            const size_t parentLength = levels.back().pathLength;

            // A read error ends this folder as the end of its entries does: what was read counts.
            const dirent* item = ::readdir(stream);
            if (item == nullptr) {
                levels.pop_back();
                continue;
            }
            if (isDotOrDotDot(item->d_name))
                continue;

            path.resize(parentLength);
            if (parentLength > 0)
                path += '/';
            const size_t nameStart = path.size();
            path += item->d_name;

            entry.isLink_ = item->d_type == DT_LNK;
            entry.kind_ = kindOfType(item->d_type);
            if (item->d_type == DT_UNKNOWN) {
                struct stat info{};
                if (::fstatat(folderDescriptor, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                    entry.isLink_ = S_ISLNK(info.st_mode);
                    entry.kind_ = kindOfType(IFTODT(info.st_mode));
                }
            }
            if (entry.isLink_)
                entry.kind_ = followedKindAt(folderDescriptor, item->d_name);
            entry.relativePath_ = std::string_view(path);
            entry.name_ = std::string_view(path).substr(nameStart);
            entry.folderDescriptor_ = folderDescriptor;

            if (visit(entry) == WalkStep::Stop)
                return Status::success();

            if (entry.kind_ == ItemKind::Folder && !entry.isLink_) {
                // O_NOFOLLOW: a folder swapped for a link since it was listed is not entered.
                Result<FolderStream> child = openFolder(folderDescriptor, item->d_name, O_NOFOLLOW);
                if (child)
                    levels.push_back({std::move(*child), path.size()});
            }
        }
        return Status::success();
    }
};

Status walkTree(const QString& folder, const WalkVisitor& visit)
{
    if (!isUsablePath(folder))
        return Status::failure(ENOENT, QStringLiteral("walkTree: empty path, or a NUL in it"));
    return TreeWalker::walk(folder, visit);
}

Result<OpenFolder> OpenFolder::open(const QString& path)
{
    if (!isUsablePath(path))
        return Status::failure(ENOENT, QStringLiteral("open: empty path, or a NUL in it"));
    Descriptor descriptor(retryOnInterrupt(
        [&] { return ::open(toNativePath(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!descriptor.isOpen())
        return errnoStatus("open", path);
    return OpenFolder(std::move(descriptor));
}

std::optional<OpenFolder> OpenFolder::openChild(const std::string& name) const
{
    // O_NOFOLLOW: a folder swapped for a link since it was listed is not entered.
    Descriptor descriptor(retryOnInterrupt([&] {
        return ::openat(descriptor_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    }));
    if (!descriptor.isOpen())
        return std::nullopt;
    return OpenFolder(std::move(descriptor));
}

std::optional<OpenFolder> OpenFolder::openBelow(const std::string& relativePath) const
{
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    int descriptor = retryOnInterrupt([&] {
        return int(::syscall(SYS_openat2, descriptor_.get(), relativePath.c_str(), &how, sizeof how));
    });
    if (descriptor < 0 && errno == ENOSYS) {
        // A kernel before 5.6: the last component at least is no link.
        descriptor = retryOnInterrupt([&] {
            return ::openat(descriptor_.get(), relativePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        });
    }
    if (descriptor < 0)
        return std::nullopt;
    return OpenFolder(Descriptor(descriptor));
}

std::vector<FolderEntry> OpenFolder::sortedEntries() const
{
    std::vector<FolderEntry> entries;
    // The stream gets a descriptor of its own, so that this folder stays open after it is closed.
    Result<FolderStream> stream = openFolder(descriptor_.get(), ".", 0);
    if (!stream)
        return entries;
    while (const dirent* item = ::readdir(stream->get())) {
        if (isDotOrDotDot(item->d_name))
            continue;
        FolderEntry entry;
        entry.name = item->d_name;
        unsigned char type = item->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info{};
            if (::fstatat(descriptor_.get(), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                type = static_cast<unsigned char>(IFTODT(info.st_mode));
        }
        entry.isLink = type == DT_LNK;
        entry.kind = type == DT_UNKNOWN ? ItemKind::Missing : entry.isLink ? ItemKind::Other : kindOfType(type);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

std::optional<quint64> OpenFolder::ownSize(const std::string& name) const
{
    return ownSizeAt(descriptor_.get(), name.c_str());
}

std::optional<std::string> OpenFolder::linkTarget(const std::string& name) const
{
    return linkTargetAt(descriptor_.get(), name.c_str());
}

bool useOwnDescriptorTable()
{
#ifdef BRENVO_THREAD_SANITIZER
    // ThreadSanitizer tracks descriptors by number for the whole process, so one number open in
    // two threads' own tables looks to it like one descriptor raced over: the table stays shared.
    return false;
#else
    return ::unshare(CLONE_FILES) == 0;
#endif
}

Result<QStringList> folderEntryNames(const QString& folder)
{
    if (!isUsablePath(folder))
        return Status::failure(ENOENT, QStringLiteral("opendir: empty path, or a NUL in it"));
    Result<FolderStream> stream = openFolder(AT_FDCWD, toNativePath(folder).constData(), 0);
    if (!stream)
        return stream.status();
    QStringList names;
    for (;;) {
        errno = 0;
        const dirent* item = ::readdir(stream->get());
        if (item == nullptr)
            break;
        if (!isDotOrDotDot(item->d_name))
            names.append(fromNativePath(QByteArray(item->d_name)));
    }
    // A listing cut short by a read error would be passed off as complete.
    if (errno != 0)
        return errnoStatus("readdir", folder);
    return names;
}

}  // namespace platform
