// Moving an item to the Trash with GIO's g_file_trash.
#include <gio/gio.h>

#include "platform/Trash.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <QStringList>

#include <memory>

#include <errno.h>
#include <unistd.h>

namespace platform {
namespace {

struct ObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};

// Where the item itself lives, every link above it resolved but a final link kept, so that a
// path reached through a link into the Trash is still seen to be there.
std::optional<QString> itemLocation(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const std::optional<QString> parent = resolvedPath(slash <= 0 ? QStringLiteral("/") : path.left(slash));
    if (!parent)
        return std::nullopt;
    return joinPath(*parent, name);
}

// True for a path inside one of the Trash folders: the home Trash, a file system's own
// ".Trash-UID" or the shared ".Trash/UID" at a file system's top.
bool isInsideTrash(const QString& location)
{
    const QString homeTrash = joinPath(fromNativePath(QByteArray(g_get_user_data_dir())), QStringLiteral("Trash"));
    const QString resolvedHomeTrash = resolvedPath(homeTrash).value_or(homeTrash);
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
