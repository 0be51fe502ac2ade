// Moving an item to the Trash with GIO's g_file_trash.
#include "platform/system/TrashGio.h"

#include "platform/system/Trash.h"

#include "platform/system/Descriptor.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Paths.h"
#include "platform/system/RetryOnInterrupt.h"

#include <QDir>
#include <QStringList>

#include <climits>
#include <memory>
#include <string>

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform BRENVO_EXPORT {
namespace {

struct ObjectRelease {
    const GioTrashFunctions* gio;
    void operator()(gpointer object) const { gio->g_object_unref(object); }
};
struct ErrorRelease {
    const GioTrashFunctions* gio;
    void operator()(GError* error) const { gio->g_error_free(error); }
};

// The path the kernel gives an open folder in /proc/self/fd, every link on the way resolved: one
// readlink, where realpath reads every component of the path in turn (and the paths trashed can be
// deep). Nullopt where /proc does not answer.
std::optional<QString> kernelPathOf(int folder)
{
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    char resolved[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), resolved, sizeof resolved);
    if (length <= 0 || size_t(length) >= sizeof resolved || resolved[0] != '/')
        return std::nullopt;
    return fromNativePath(QByteArray(resolved, length));
}

// A folder opened by its absolute path (O_PATH), and where it lies with every link on the way
// resolved; no descriptor, errno set, when it cannot be opened.
struct OpenedFolder {
    Descriptor folder;
    std::optional<QString> location;  // nullopt when it could not be told
};

// True when a component of path is "..", which only the kernel can follow: what it leads to
// depends on the links before it.
bool climbsUp(const QString& path)
{
    for (const QStringView component : QStringView(path).split(u'/'))
        if (component == u"..")
            return true;
    return false;
}

// Opens the folder. Where the path is absolute and no component of it is a link (openat2's
// RESOLVE_NO_SYMLINKS opens it only then), the path, tidied, is where the folder lies, and the
// kernel need not be asked: that saves the readlink of /proc/self/fd, which costs more than the
// open. Otherwise, or where openat2 is missing or refused, a plain open, and the kernel names the
// open folder.
OpenedFolder openResolved(const QString& path)
{
    const QByteArray native = toNativePath(path);
    if (path.startsWith(u'/') && !climbsUp(path)) {
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS;
        Descriptor linkFree(retryOnInterrupt(
            [&] { return int(::syscall(SYS_openat2, AT_FDCWD, native.constData(), &how, sizeof how)); }));
        if (linkFree.isOpen())
            return {std::move(linkFree), QDir::cleanPath(path)};
        // A link on the way (ELOOP), or no openat2 here (ENOSYS; EPERM from a seccomp filter;
        // E2BIG from a kernel that knows another open_how): the plain open decides. Any other
        // failure the plain open would meet alike.
        if (errno != ELOOP && errno != ENOSYS && errno != EPERM && errno != E2BIG)
            return {};
    }
    Descriptor folder(
        retryOnInterrupt([&] { return ::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    if (!folder.isOpen())
        return {};
    std::optional<QString> location = kernelPathOf(folder.get());
    return {std::move(folder), std::move(location)};
}

// The folder at path with every link on the way resolved.
std::optional<QString> resolvedFolder(const QString& path)
{
    std::optional<QString> resolved = openResolved(path).location;
    return resolved ? resolved : resolvedPath(path);
}

// Whether the item is there, and where it lives, every link above it resolved but a final link
// kept, so that a path reached through a link into the Trash is still seen to be there. One open
// of the folder that holds it answers both: the item is asked about in it, and the open (or, with
// a link on the way, the kernel) says where the folder lies.
struct ItemPlace {
    bool missing = false;
    std::optional<QString> location;  // nullopt, errno set, when it could not be resolved
};

ItemPlace placeOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const QString parentPath = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    if (name.isEmpty()) {
        // "/" itself, or a path that ends with "/": the whole path is asked about.
        if (itemKindNoFollow(path) == ItemKind::Missing)
            return {true, std::nullopt};
        const std::optional<QString> parent = resolvedFolder(parentPath);
        return {false, parent ? std::optional<QString>(joinPath(*parent, name)) : std::nullopt};
    }
    OpenedFolder parent = openResolved(parentPath);
    if (!parent.folder.isOpen())
        return {errno == ENOENT || errno == ENOTDIR, std::nullopt};
    struct stat info {};
    if (::fstatat(parent.folder.get(), toNativePath(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 &&
        (errno == ENOENT || errno == ENOTDIR))
        return {true, std::nullopt};
    std::optional<QString> folder = std::move(parent.location);
    if (!folder)
        folder = resolvedPath(parentPath);
    if (!folder)
        return {false, std::nullopt};
    return {false, joinPath(*folder, name)};
}

// True for a path inside one of the Trash folders: the home Trash, a file system's own
// ".Trash-UID" or the shared ".Trash/UID" at a file system's top.
bool isInsideTrash(const QString& location)
{
    const QString homeTrash = joinPath(fromNativePath(QByteArray(g_get_user_data_dir())), QStringLiteral("Trash"));
    const QString resolvedHomeTrash = resolvedFolder(homeTrash).value_or(homeTrash);
    if (location == resolvedHomeTrash || location.startsWith(resolvedHomeTrash + u'/'))
        return true;
    const QString user = QString::number(::getuid());
    const QStringList components = location.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype index = 0; index + 1 < components.size(); ++index) {
        if (components[index] == QStringLiteral(".Trash-") + user)
            return true;
        if (components[index] == QStringLiteral(".Trash") && components[index + 1] == user)
            return true;
    }
    return false;
}

}  // namespace

Status moveToTrash(const QString& path)
{
    if (!isUsablePath(path) || !path.startsWith(u'/'))
        return Status::failure(EINVAL, QStringLiteral("moveToTrash: not an absolute path: ") + path);
    const ItemPlace place = placeOf(path);
    if (place.missing)
        return Status::failure(ENOENT, QStringLiteral("moveToTrash: nothing at ") + path);
    if (!place.location)
        return errnoStatus("realpath", path);
    if (isInsideTrash(*place.location))
        return Status::failure(EINVAL, QStringLiteral("moveToTrash: already in the Trash: ") + path);

    const Result<const GioTrashFunctions*> opened = gioTrashFunctions();
    if (!opened)
        return opened.status();
    const GioTrashFunctions* const gio = *opened;
    const std::unique_ptr<GFile, ObjectRelease> file(gio->g_file_new_for_path(toNativePath(path).constData()),
                                                     ObjectRelease{gio});
    GError* failure = nullptr;
    if (gio->g_file_trash(file.get(), nullptr, &failure) == FALSE) {
        const std::unique_ptr<GError, ErrorRelease> owned(failure, ErrorRelease{gio});
        return Status::failure(
            EIO,
            QStringLiteral("g_file_trash(%1): %2").arg(path, owned ? QString::fromUtf8(owned->message) : QString()));
    }
    return Status::success();
}

}  // namespace platform
