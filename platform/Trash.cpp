// Moving an item to the Trash with GIO's g_file_trash.
#include <gio/gio.h>

#include "platform/Trash.h"

#include "platform/Descriptor.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/RetryOnInterrupt.h"

#include <QStringList>

#include <climits>
#include <memory>
#include <string>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

struct ObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};

// The folder at path with every link on the way resolved, as the kernel names its open descriptor
// in /proc/self/fd: one open and one readlink, where realpath reads every component of the path
// in turn (and the paths trashed can be deep). realpath where /proc does not answer.
std::optional<QString> resolvedFolder(const QString& path)
{
    const Descriptor folder(retryOnInterrupt(
        [&] { return ::open(toNativePath(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    if (!folder.isOpen())
        return resolvedPath(path);
    const std::string link = "/proc/self/fd/" + std::to_string(folder.get());
    char resolved[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), resolved, sizeof resolved);
    if (length <= 0 || size_t(length) >= sizeof resolved || resolved[0] != '/')
        return resolvedPath(path);
    return fromNativePath(QByteArray(resolved, length));
}

// Where the item itself lives, every link above it resolved but a final link kept, so that a
// path reached through a link into the Trash is still seen to be there.
std::optional<QString> itemLocation(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const std::optional<QString> parent = resolvedFolder(slash <= 0 ? QStringLiteral("/") : path.left(slash));
    if (!parent)
        return std::nullopt;
    return joinPath(*parent, name);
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
    if (itemKindNoFollow(path) == ItemKind::Missing)
        return Status::failure(ENOENT, QStringLiteral("moveToTrash: nothing at ") + path);
    const std::optional<QString> location = itemLocation(path);
    if (!location)
        return errnoStatus("realpath", path);
    if (isInsideTrash(*location))
        return Status::failure(EINVAL, QStringLiteral("moveToTrash: already in the Trash: ") + path);

    const std::unique_ptr<GFile, ObjectRelease> file(g_file_new_for_path(toNativePath(path).constData()));
    GError* failure = nullptr;
    if (g_file_trash(file.get(), nullptr, &failure) == FALSE) {
        const std::unique_ptr<GError, ErrorRelease> owned(failure);
        return Status::failure(
            EIO,
            QStringLiteral("g_file_trash(%1): %2").arg(path, owned ? QString::fromUtf8(owned->message) : QString()));
    }
    return Status::success();
}

}  // namespace platform
