// Whole text files: creation, append, overwrite and reading, over the platform's file handles
// and encodings.
#include "tool/Tool+TextFile.h"

#include "files/BrenvoPath.h"
#include "platform/system/FileHandle.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Log.h"
#include "platform/system/TextEncoding.h"

#include <QDateTime>

#include <optional>

namespace Tool BRENVO_EXPORT {
namespace {

// Tells the shared write path which of three steps differ: whether a byte-order mark may be left
// out, where writing starts, and whether the old tail is cut off.
enum class WritePlace { AtEnd, FromStart };

// Expects an item at path. A failed open or encoding returns false silently, before any byte is
// written; only a failed seek, write, cut or close is logged.
bool writeIntoExistingFile(const QString& path, const QString& text, quint64 encoding, WritePlace place)
{
    platform::Result<platform::FileHandle> handle = platform::FileHandle::openForWriting(path);
    if (!handle)
        return false;
    // An append to a file of size 0 still asks for the mark, because its bytes become the start of
    // the file.
    const platform::ByteOrderMark mark = place == WritePlace::AtEnd && handle->size() > 0
                                             ? platform::ByteOrderMark::Left
                                             : platform::ByteOrderMark::Written;
    const std::optional<QByteArray> bytes = platform::encodeText(text, encoding, mark);
    if (!bytes)
        return false;

    // Each step runs only if the one before succeeded, and written keeps the first failure.
    platform::Status written = place == WritePlace::AtEnd ? handle->seekToEnd() : platform::Status::success();
    if (written)
        written = handle->writeAll(*bytes);
    // The cut falls where writing stopped: 4 new bytes over 10 old ones leave the offset at 4 and
    // drop 6. After a failed write it is skipped, so old bytes beyond that point stay.
    if (written && place == WritePlace::FromStart)
        written = handle->truncateAtOffset();
    // A failed close can be the write itself failing late (a full disk noticed on flush).
    const platform::Status closed = handle->close();
    if (!written || !closed) {
        platform::log(QStringLiteral("書き込みエラー発生！！！"));
        return false;
    }
    return true;
}

bool writeTextFile(const QString& path, const QString& text, quint64 encoding, WritePlace place)
{
    // Only a missing item is created; a folder goes on to the open below and fails there.
    if (platform::itemKind(path) == platform::ItemKind::Missing)
        return createTextFileWithPath(path, text, encoding);
    return writeIntoExistingFile(path, text, encoding, place);
}

}  // namespace

QVariantMap basicFileAttributes()
{
    return {
        {QStringLiteral("NSFileModificationDate"), QDateTime::currentDateTime()},
        {QStringLiteral("NSFileOwnerAccountName"), QStringLiteral("owner")},
        {QStringLiteral("NSFileGroupOwnerAccountName"), QStringLiteral("group")},
    };
}

bool createTextFileWithPath(const QString& path, const QString& text, quint64 encoding)
{
    // Encoding comes first, so an unsupported number returns before an existing file is touched.
    const std::optional<QByteArray> bytes = platform::encodeText(text, encoding);
    if (!bytes)
        return false;
    return platform::writeNewFile(path, *bytes).ok();
}

bool appendTextFileWithPath(const QString& path, const QString& text, quint64 encoding)
{
    return writeTextFile(path, text, encoding, WritePlace::AtEnd);
}

// Works in place through the open handle, unlike createTextFileWithPath, so a failure part-way can
// leave new bytes followed by old ones.
bool overWriteTextFileWithPath(const QString& path, const QString& text, quint64 encoding)
{
    return writeTextFile(path, text, encoding, WritePlace::FromStart);
}

QString readTextFileWithPath(const QString& path, quint64 encoding)
{
    const std::optional<QByteArray> bytes = platform::readWholeFile(path);
    // An unreadable file ends here as null; an empty one goes on to be decoded.
    if (!bytes)
        return {};
    return platform::decodeText(*bytes, encoding);
}

QString readUTF8TextFileWithPath(const QString& path)
{
    return readTextFileWithPath(path, platform::utf8StringEncoding);
}

}  // namespace Tool
