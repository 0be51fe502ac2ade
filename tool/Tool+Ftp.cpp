// Fetching a file over FTP with curl, and unpacking the downloaded archive.
#include "tool/Tool+Ftp.h"

#include "platform/system/FileSystem.h"
#include "platform/system/Log.h"
#include "platform/system/Paths.h"
#include "platform/system/ZipExtraction.h"
#include "tool/Tool+Task.h"

namespace Tool BRENVO_EXPORT {
namespace {

// The folder that holds the item at path: "/a/b.zip" -> "/a", "/b.zip" -> "/", "b.zip" -> ".".
QString holdingFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// curl's configuration line that sets the login: the text as a double-quoted value, each
// backslash and double quote escaped.
QByteArray userOptionLine(const QString& user, const QString& pass)
{
    QString credentials = user + u':' + pass;
    credentials.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return QByteArrayLiteral("user = \"") + credentials.toUtf8() + QByteArrayLiteral("\"\n");
}

// A line end would end curl's configuration line, and even escaped it would reach the server as
// the end of one command and the start of another; U+0000 ends the text early.
bool fitsOnOneFtpCommand(const QString& text)
{
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(u'\0'));
}

bool unzipFailed(const QString& reason, const QString& path)
{
    platform::log(QStringLiteral("unzipAndDeleteWithPath: %1 (%2)").arg(reason, path));
    return false;
}

}  // namespace

bool ftpFileDownLoadAndUnzipWithHost(const QString& host, const QString& path, const QString& user,
                                     const QString& pass, const QString& downFolder)
{
    if (!fitsOnOneFtpCommand(user) || !fitsOnOneFtpCommand(pass))
        return false;
    const QString url = QStringLiteral("ftp://") + host + path;
    const QStringList arguments{QStringLiteral("-O"), url, QStringLiteral("-K"), QStringLiteral("-")};
    if (!taskWithCmd(QStringLiteral("/usr/bin/curl"), arguments, downFolder, userOptionLine(user, pass)))
        return false;
    return unzipAndDeleteWithPath(platform::joinPath(downFolder, platform::lastPathComponent(path)));
}

bool unzipAndDeleteWithPath(const QString& path)
{
    const QString archive = platform::expandTilde(path);
    const std::optional<platform::ItemAttributes> before = platform::itemAttributes(archive);
    if (!platform::isUsablePath(archive) || !before || platform::itemKind(archive) != platform::ItemKind::File)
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
