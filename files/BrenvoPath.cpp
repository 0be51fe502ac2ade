// Path queries and file operations on a subject path.
#include "files/BrenvoPath.h"

#include "platform/system/FileSystem.h"
#include "platform/system/Paths.h"

#include <QDateTime>

namespace BrenvoPath BRENVO_EXPORT {

// Answers questions about a path and creates or removes what it names, asking the file system
// afresh on each call and keeping no state. The queries expand the subject and then sort it by its
// item kind. fileAttributes and fileSize pass through isFilePath before a second look-up fetches
// their data, while createFolder and deleteFileOrFolder first insist on a leading "/".
bool isFolderPath(const QString& subject)
{
    return platform::itemKind(platform::expandTilde(subject)) == platform::ItemKind::Folder;
}

bool isFilePath(const QString& subject)
{
    const platform::ItemKind kind = platform::itemKind(platform::expandTilde(subject));
    return kind == platform::ItemKind::File || kind == platform::ItemKind::Other;
}

bool isFolderOrFilePath(const QString& subject)
{
    return platform::isPresent(platform::itemKind(platform::expandTilde(subject)));
}

std::optional<QVariantMap> fileAttributes(const QString& subject)
{
    // This test follows a final link but the look-up below does not, so a dangling link gives null
    // although the link itself exists.
    if (!isFilePath(subject))
        return std::nullopt;
    const std::optional<platform::ItemAttributes> item = platform::itemAttributes(platform::expandTilde(subject));
    // The item can vanish after the kind test, so passing that test does not guarantee attributes.
    if (!item)
        return std::nullopt;
    QVariantMap attributes{
        {QStringLiteral("NSFileSize"), QVariant::fromValue<quint64>(item->size)},
        {QStringLiteral("NSFileModificationDate"), item->modificationDate},
        {QStringLiteral("NSFileOwnerAccountName"), item->ownerName},
        {QStringLiteral("NSFileGroupOwnerAccountName"), item->groupName},
        {QStringLiteral("NSFileOwnerAccountID"), QVariant::fromValue<quint64>(item->ownerId)},
        {QStringLiteral("NSFileGroupOwnerAccountID"), QVariant::fromValue<quint64>(item->groupId)},
        {QStringLiteral("NSFilePosixPermissions"), QVariant::fromValue<quint64>(item->permissions)},
        {QStringLiteral("NSFileType"), item->type},
        {QStringLiteral("NSFileReferenceCount"), QVariant::fromValue<quint64>(item->linkCount)},
        {QStringLiteral("NSFileSystemNumber"), QVariant::fromValue<quint64>(item->deviceNumber)},
        {QStringLiteral("NSFileSystemFileNumber"), QVariant::fromValue<quint64>(item->inodeNumber)},
    };
    // Without a valid date the key is left out, so callers must test for its presence.
    if (item->creationDate.isValid())
        attributes.insert(QStringLiteral("NSFileCreationDate"), item->creationDate);
    return attributes;
}

quint64 fileSize(const QString& subject)
{
    // The same answer as fileAttributes' "NSFileSize", without the user and group look-ups that
    // the whole dictionary needs, since sums over many files call this once a file.
    if (!isFilePath(subject))
        return 0;
    // For a link whose target text is "b.jpg" this is 5, the length of that text, not the
    // picture's size.
    return platform::itemSizeNoFollow(platform::expandTilde(subject)).value_or(0);
}

bool hasPrefixPeriod(const QString& subject)
{
    return platform::lastPathComponent(subject).startsWith(u'.');
}

bool createFolder(const QString& subject)
{
    // Also turns down null and empty subjects, and "~/x", which is not expanded here.
    if (!subject.startsWith(u'/'))
        return false;
    return platform::createFolderWithParents(subject).ok();
}

bool deleteFileOrFolder(const QString& subject)
{
    if (!subject.startsWith(u'/'))
        return false;
    // The "~" expansion inside this test cannot alter a subject that begins with "/", so the test
    // and the removal work on the same path.
    if (!isFolderOrFilePath(subject))
        return false;
    return platform::removeTree(subject).ok();
}

}  // namespace BrenvoPath
