// Held folders over openat, fdopendir and renameat2 on their descriptors.
#include "HeldFolder.h"

#include "platform/system/Paths.h"
#include "platform/system/RetryOnInterrupt.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The tests run left to right and stop at the terminating NUL, so nothing past the name is read.
// "." and ".." match; ".a" and "..a" do not.
bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

Status entryStatus(const char* call, const HeldFolder& folder, const QByteArray& name)
{
    return errnoStatus(call, folder.pathOf(name));
}

}  // namespace

// A symbolic link at the end of path is followed here, unlike in openFolder, so the caller may
// name the starting folder through a link.
Result<HeldFolder> HeldFolder::open(const QString& path)
{
    if (!isUsablePath(path))
        return Status::failure(ENOENT, QStringLiteral("open(%1): empty path, or a NUL in it").arg(path));
    Descriptor descriptor(retryOnInterrupt(
        [&] { return ::open(toNativePath(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!descriptor.isOpen())
        return errnoStatus("open", path);
    return HeldFolder(std::move(descriptor), path);
}

// The name is looked up in the folder that the descriptor holds, even if that folder has been
// renamed since. O_NOFOLLOW makes a symbolic link fail instead of leading out of the tree.
Result<HeldFolder> HeldFolder::openFolder(const QByteArray& name) const
{
    Descriptor descriptor(retryOnInterrupt([&] {
        return ::openat(descriptor_.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }));
    if (!descriptor.isOpen())
        return entryStatus("open", *this, name);
    return HeldFolder(std::move(descriptor), pathOf(name));
}

// Text only: nothing on disk is checked, and after a rename of the held folder the result still
// shows the path kept in path_.
QString HeldFolder::pathOf(const QByteArray& name) const
{
    return joinPath(path_, fromNativePath(name));
}

Result<std::vector<HeldEntry>> HeldFolder::entries() const
{
    // A descriptor of its own: one made by dup would share the read position with ours.
    Descriptor own(retryOnInterrupt([&] { return ::openat(descriptor_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!own.isOpen())
        return errnoStatus("opendir", path_);
    // On success the stream takes over the descriptor and closedir closes it, hence the release
    // after the check; on failure own still closes it.
    DIR* stream = ::fdopendir(own.get());
    if (stream == nullptr)
        return errnoStatus("opendir", path_);
    (void)own.release();
    std::vector<HeldEntry> found;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared in every round because the fstatat below may have set it.
        errno = 0;
        const dirent* item = ::readdir(stream);
        if (item == nullptr)
            break;
        if (isDotOrDotDot(item->d_name))
            continue;
        bool isFolder = item->d_type == DT_DIR;
        bool kindUnknown = false;
        // Some file systems do not fill in d_type, so the kind has to be asked for. A symbolic
        // link counts as no folder either way.
        if (item->d_type == DT_UNKNOWN) {
            struct stat info{};
            // One that vanished meanwhile is no folder; one that cannot be asked about is unknown.
            const bool asked = ::fstatat(::dirfd(stream), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0;
            // With EACCES, say, the entry is listed with kindUnknown set; with ENOENT it is listed
            // as a plain non-folder. errno is looked at only when the call failed.
            kindUnknown = !asked && errno != ENOENT && errno != ENOTDIR;
            isFolder = asked && S_ISDIR(info.st_mode);
        }
        found.push_back({QByteArray(item->d_name), isFolder, kindUnknown});
    }
    // A listing cut short by a read error would be passed off as complete.
    const int readError = errno;
    ::closedir(stream);
    if (readError != 0) {
        // closedir may have changed errno, so the saved error is put back for errnoStatus to
        // report.
        errno = readError;
        return errnoStatus("readdir", path_);
    }
    return found;
}

// Links are not followed, so a symbolic link is Other even when it points to a folder or a file.
// Missing is kept for a name that is surely absent; any other failure is Unreadable.
ItemKind HeldFolder::kindOf(const QByteArray& name) const
{
    struct stat info{};
    if (::fstatat(descriptor_.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ItemKind::Missing : ItemKind::Unreadable;
    if (S_ISDIR(info.st_mode))
        return ItemKind::Folder;
    return S_ISREG(info.st_mode) ? ItemKind::File : ItemKind::Other;
}

Status moveEntry(const HeldFolder& from, const QByteArray& name, const HeldFolder& to, const QByteArray& toName)
{
    // The kernel checks for an existing toName and renames in one step, so nothing already there
    // is overwritten.
    if (::renameat2(from.descriptor(), name.constData(), to.descriptor(), toName.constData(), RENAME_NOREPLACE) == 0)
        return Status::success();
    // EINVAL also comes from moving a folder into its own subtree; that case goes on to the
    // fallback, where renameat refuses it again.
    if (errno != EINVAL && errno != ENOSYS)
        return entryStatus("renameat2", from, name);
    // A file system without RENAME_NOREPLACE: check, then rename, as moveItem does.
    struct stat existing{};
    if (::fstatat(to.descriptor(), toName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return Status::failure(EEXIST, QStringLiteral("moveEntry(%1): %2 exists").arg(from.pathOf(name), to.pathOf(toName)));
    if (::renameat(from.descriptor(), name.constData(), to.descriptor(), toName.constData()) != 0)
        return entryStatus("renameat", from, name);
    return Status::success();
}

// The entry keeps its name, and a file already there under that name is replaced in one step. A
// folder can take the place of an empty folder only.
Status replaceEntry(const HeldFolder& from, const QByteArray& name, const HeldFolder& to)
{
    // rename(2) itself refuses to put a non-folder where a folder is (EISDIR), so no look first.
    if (::renameat(from.descriptor(), name.constData(), to.descriptor(), name.constData()) != 0)
        return entryStatus("renameat", from, name);
    return Status::success();
}

// With no flags unlinkat refuses a folder, and for a symbolic link it removes the link, not its
// target.
Status removeNonFolderEntry(const HeldFolder& folder, const QByteArray& name)
{
    if (::unlinkat(folder.descriptor(), name.constData(), 0) != 0)
        return entryStatus("unlink", folder, name);
    return Status::success();
}

// AT_REMOVEDIR makes this an rmdir: a folder that still holds anything, or an entry that is no
// folder, fails and stays.
Status removeEmptyEntry(const HeldFolder& folder, const QByteArray& name)
{
    if (::unlinkat(folder.descriptor(), name.constData(), AT_REMOVEDIR) != 0)
        return entryStatus("rmdir", folder, name);
    return Status::success();
}

}  // namespace platform
