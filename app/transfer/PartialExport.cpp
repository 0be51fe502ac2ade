// Partial exports: their leftovers, their names and their removal.
#include "PartialExport.h"

#include "FolderNames.h"
#include "TreeRemoval.h"

#include "ZipWriting.h"
#include "files/BrenvoPath.h"
#include "platform/system/DirectoryWalk.h"
#include "platform/system/Log.h"
#include "platform/system/MoveItem.h"
#include "platform/system/Paths.h"

#include <cerrno>

namespace Transfer {
namespace {

// How far an export goes on trying the next free name when another export takes each one first.
constexpr int kNameAttempts = 1000;

// The random part of a partial's name, as createUniqueFolder and the archive writer make it.
constexpr qsizetype kRandomCharacters = 6;

}  // namespace

const ExportShape kFolderExport{QString(), platform::ItemKind::Folder, FolderSync::None,
                                QStringLiteral("partial export"), QStringLiteral("export folder")};
const ExportShape kArchiveExport{QStringLiteral(".zip"), platform::ItemKind::File, FolderSync::AfterRename,
                                 QStringLiteral("partial archive"), QStringLiteral("archive")};

QString partialExportPrefix(const QString& destination)
{
    return platform::joinPath(destination, u'.' + kExportFolderName + QStringLiteral("-partial-"));
}

QString firstFreeExportName(const QString& destination, const QString& suffix)
{
    const QString basePath = platform::joinPath(destination, kExportFolderName);
    // A dangling link follows to nothing, yet its name cannot be made into a folder either. A name
    // that cannot be looked at is not taken: every other name in that folder would be the same, and
    // creating the export reports the failure.
    const auto taken = [](const QString& path) {
        return BrenvoPath::isFolderOrFilePath(path) || platform::isPresent(platform::itemKindNoFollow(path));
    };
    QString candidate = basePath + suffix;
    for (int counter = 2; taken(candidate); ++counter)
        candidate = basePath + u'-' + QString::number(counter) + suffix;  // no arg(): the path may hold "%1"
    return candidate;
}

void removePartialExports(const QString& destination, const ExportShape& shape)
{
    const QString prefix = platform::lastPathComponent(partialExportPrefix(destination));
    const platform::Result<QStringList> names = platform::folderEntryNames(destination);
    if (!names)
        return;
    for (const QString& name : *names) {
        const QString path = platform::joinPath(destination, name);
        if (name.size() != prefix.size() + kRandomCharacters + shape.suffix.size() || !name.startsWith(prefix) ||
            !name.endsWith(shape.suffix) || platform::itemKindNoFollow(path) != shape.kind)
            continue;
        if (const platform::Status removed = removeTreeInParallel(path); !removed)
            platform::log(
                QStringLiteral("export: could not remove the %1 %2: %3").arg(shape.partialNoun, path, removed.message));
    }
}

PartialExport::~PartialExport()
{
    if (published_)
        return;
    if (const platform::Status removed = removeTreeInParallel(path_); !removed)
        platform::log(QStringLiteral("export: could not remove %1: %2").arg(path_, removed.message));
}

platform::Result<QString> PartialExport::publish(const QString& destination)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString candidate = firstFreeExportName(destination, shape_.suffix);
        const platform::Status moved = platform::moveItem(path_, candidate);
        if (moved) {
            published_ = true;
            if (shape_.sync == FolderSync::AfterRename) {
                if (const platform::Status synced = platform::syncFolderEntries(destination); !synced)
                    platform::log(QStringLiteral("export: could not sync %1: %2").arg(destination, synced.message));
            }
            return candidate;
        }
        // A folder renamed where a folder appeared meanwhile may meet ENOTEMPTY rather than EEXIST
        // (on a file system without RENAME_NOREPLACE); a file never does.
        if (moved.error != EEXIST && moved.error != ENOTEMPTY) {
            platform::log(QStringLiteral("export: could not name the %1: %2").arg(shape_.publishedNoun, moved.message));
            return moved;
        }
    }
    return platform::Status::failure(EEXIST, QStringLiteral("export: no free name in %1").arg(destination));
}

}  // namespace Transfer
