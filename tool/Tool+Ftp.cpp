// Fetching a file over FTP with curl, and unpacking the downloaded archive.
#include "tool/Tool+Ftp.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ZipExtraction.h"

namespace Tool {
namespace {

// The folder that holds the item at path: "/a/b.zip" -> "/a", "/b.zip" -> "/", "b.zip" -> ".".
QString holdingFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

bool unzipFailed(const QString& reason, const QString& path)
{
    platform::log(QStringLiteral("unzipAndDeleteWithPath: %1 (%2)").arg(reason, path));
    return false;
}

}  // namespace

bool unzipAndDeleteWithPath(const QString& path)
{
    const QString archive = platform::expandTilde(path);
    const std::optional<platform::ItemAttributes> before = platform::itemAttributes(archive);
    if (!platform::isUsablePath(archive) || !before || platform::itemKindNoFollow(archive) != platform::ItemKind::File)
        return unzipFailed(QStringLiteral("no such archive file"), path);
    if (const platform::Status unpacked = platform::unpackZipArchive(archive, holdingFolder(archive)); !unpacked)
        return unzipFailed(unpacked.message, path);
    // An entry of the same name as the archive has taken its place; the archive went with the
    // staging folder, and what is at its path now is the unpacked file.
    const std::optional<platform::ItemAttributes> after = platform::itemAttributes(archive);
    if (!after || after->inodeNumber != before->inodeNumber || after->deviceNumber != before->deviceNumber)
        return true;
    if (!platform::removeTree(archive))
        return unzipFailed(QStringLiteral("unpacked, but the archive cannot be deleted"), path);
    return true;
}

}  // namespace Tool
