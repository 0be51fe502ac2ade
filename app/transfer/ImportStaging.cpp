// The staging of one host folder during an import: the work folder, the entries kept aside, the
// switch, and the leftovers of runs that were interrupted.
#include "ImportStaging.h"

#include "TestHook.h"

#include "platform/DirectoryWalk.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/MoveItem.h"
#include "platform/Paths.h"
#include "platform/UniqueFolder.h"

#include <QStringView>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace Transfer {
namespace {

const QString kKeptName = QStringLiteral("kept");

bool isHiddenName(const QString& name)
{
    return name.startsWith(u'.');
}

platform::Status unreadableItem(const QString& path)
{
    return platform::Status::failure(EIO, QStringLiteral("cannot tell what %1 is").arg(path));
}

// The folder that holds the real host folder, and the real folder's own name; nullopt when the
// host path does not resolve.
struct Beside {
    QString parent;
    QString name;
};

std::optional<Beside> besideRealFolder(const QString& hostFolder)
{
    const std::optional<QString> resolved = platform::resolvedPath(hostFolder);
    if (!resolved)
        return std::nullopt;
    return Beside{resolved->left(std::max<qsizetype>(resolved->lastIndexOf(u'/'), 1)),
                  platform::lastPathComponent(*resolved)};
}

QString workPrefix(const QString& name)
{
    return u'.' + name + QStringLiteral("-import-");
}

QString legacyPrefix(const QString& name)
{
    return u'.' + name + QStringLiteral("-kept-");
}

// The folders beside the real host folder whose names are the prefix and six more characters,
// as createUniqueFolder makes them; none for a missing host folder, nullopt when the host path
// cannot be resolved otherwise or the folder that holds it cannot be read.
std::optional<QStringList> foldersBeside(const QString& hostFolder, QString (*prefixOf)(const QString&))
{
    const std::optional<Beside> beside = besideRealFolder(hostFolder);
    if (!beside) {
        // A host folder that has gone has no work folder beside it to find.
        if (platform::itemKind(hostFolder) == platform::ItemKind::Missing)
            return QStringList();
        return std::nullopt;
    }
    const QString prefix = prefixOf(beside->name);
    const std::optional<QStringList> names = platform::folderEntryNames(beside->parent);
    if (!names)
        return std::nullopt;
    QStringList found;
    for (const QString& name : *names) {
        const QString path = platform::joinPath(beside->parent, name);
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            continue;
        // One that cannot be looked at may be a work folder all the same: the caller finds out.
        const platform::ItemKind kind = platform::itemKindNoFollow(path);
        if (kind == platform::ItemKind::Folder || kind == platform::ItemKind::Unreadable)
            found.append(path);
    }
    return found;
}

// The entries of a folder whose names do not begin with "."; an empty list when it is missing,
// null when it is there but cannot be read or looked at (a delete that skipped a folder it could
// not look at would pass for done).
std::optional<QStringList> visibleEntries(const QString& folder)
{
    const platform::ItemKind kind = platform::itemKind(folder);
    if (kind == platform::ItemKind::Missing)
        return QStringList();
    if (kind != platform::ItemKind::Folder)
        return std::nullopt;
    std::optional<QStringList> names = platform::folderEntryNames(folder);
    if (names)
        names->removeIf(isHiddenName);
    return names;
}

}  // namespace

ImportStaging::ImportStaging(QString hostFolder, QString workFolder)
    : hostFolder_(std::move(hostFolder)), workFolder_(std::move(workFolder))
{
}

std::optional<ImportStaging> ImportStaging::create(const QString& hostFolder)
{
    const std::optional<Beside> beside = besideRealFolder(hostFolder);
    if (!beside) {
        platform::log(QStringLiteral("import: cannot resolve the host folder %1").arg(hostFolder));
        return std::nullopt;
    }
    const std::optional<QString> folder =
        platform::createUniqueFolder(platform::joinPath(beside->parent, workPrefix(beside->name)));
    if (!folder) {
        platform::log(QStringLiteral("import: cannot create a work folder beside %1").arg(hostFolder));
        return std::nullopt;
    }
    return ImportStaging(hostFolder, *folder);
}

QString ImportStaging::keptFolder() const
{
    return platform::joinPath(workFolder_, kKeptName);
}

bool ImportStaging::moveHostEntriesAside()
{
    const std::optional<QStringList> names = visibleEntries(hostFolder_);
    if (!names)
        return false;
    if (names->isEmpty())
        return true;
    if (!platform::createFolderWithParents(keptFolder()))
        return false;
    for (const QString& name : *names) {
        if (!platform::moveItem(platform::joinPath(hostFolder_, name), platform::joinPath(keptFolder(), name))) {
            // The failed delete is told to the user; only what cannot be put back is logged.
            [[maybe_unused]] const bool restored = moveKeptEntriesBack();
            return false;
        }
        if (name == names->first())
            stopForTestsAt("import-kept-aside");
    }
    return true;
}

bool ImportStaging::moveKeptEntriesBack()
{
    if (platform::itemKindNoFollow(keptFolder()) == platform::ItemKind::Missing)
        return true;
    const std::optional<QStringList> names = platform::folderEntryNames(keptFolder());
    if (!names) {
        platform::log(QStringLiteral("import: cannot read %1 to put its entries back").arg(keptFolder()));
        return false;
    }
    QStringList stayed;
    for (const QString& name : *names) {
        if (!platform::moveItem(platform::joinPath(keptFolder(), name), platform::joinPath(hostFolder_, name)))
            stayed.append(name);
    }
    if (!stayed.isEmpty()) {
        platform::log(QStringLiteral("import: %1 entries could not be put back into %2; they are kept in %3")
                          .arg(QString::number(stayed.size()), hostFolder_, keptFolder()));
        return false;
    }
    return platform::removeEmptyFolder(keptFolder()).ok();
}

platform::Status ImportStaging::switchIn()
{
    const std::optional<QStringList> names = platform::folderEntryNames(workFolder_);
    if (!names)
        return platform::errnoStatus("opendir", workFolder_);
    platform::Status first = platform::Status::success();
    for (const QString& name : *names) {
        const QString staged = platform::joinPath(workFolder_, name);
        if (name == kKeptName)
            continue;
        const platform::ItemKind kind = platform::itemKindNoFollow(staged);
        // A copy that cannot be looked at is not skipped: the switch is not done until it is in.
        platform::Status merged = kind == platform::ItemKind::Unreadable ? unreadableItem(staged)
                                  : kind == platform::ItemKind::Folder   ? mergeInto(staged, hostFolder_, HiddenEntries::Skipped)
                                                                         : platform::Status::success();
        if (!merged && first)
            first = std::move(merged);
    }
    return first;
}

platform::Status ImportStaging::mergeInto(const QString& staged, const QString& host, HiddenEntries hidden)
{
    const std::optional<QStringList> names = platform::folderEntryNames(staged);
    if (!names)
        return platform::errnoStatus("opendir", staged);
    platform::Status first = platform::Status::success();
    for (const QString& name : *names) {
        if (hidden == HiddenEntries::Skipped && isHiddenName(name))
            continue;
        const QString from = platform::joinPath(staged, name);
        const QString to = platform::joinPath(host, name);
        // Most names are new to the host folder: one rename, and only a name that is taken
        // needs a look at what the two items are.
        platform::Status moved = platform::moveItem(from, to);
        if (!moved && moved.error == EEXIST) {
            const platform::ItemKind hostKind = platform::itemKindNoFollow(to);
            const platform::ItemKind stagedKind = platform::itemKindNoFollow(from);
            const bool hostIsFolder = hostKind == platform::ItemKind::Folder;
            const bool stagedIsFolder = stagedKind == platform::ItemKind::Folder;
            // An item whose kind is unknown is neither merged nor replaced: taking a host folder
            // for a file would set it aside, and its entries that the source lacks with it.
            if (hostKind == platform::ItemKind::Unreadable || stagedKind == platform::ItemKind::Unreadable) {
                moved = unreadableItem(hostKind == platform::ItemKind::Unreadable ? to : from);
            } else if (hostIsFolder && stagedIsFolder) {
                moved = mergeInto(from, to, HiddenEntries::Moved);
                if (moved)
                    moved = platform::removeEmptyFolder(from);
            } else if (!hostIsFolder && !stagedIsFolder) {
                moved = platform::replaceItem(from, to);
            } else {
                moved = moveToKept(to);
                if (moved)
                    moved = platform::moveItem(from, to);
            }
        }
        if (!moved) {
            platform::log(QStringLiteral("import: could not move %1 into %2: %3").arg(from, host, moved.message));
            if (first)
                first = std::move(moved);
            continue;
        }
        if (!movedAny_) {
            movedAny_ = true;
            stopForTestsAt("import-switching");
        }
    }
    return first;
}

platform::Status ImportStaging::moveToKept(const QString& hostItem)
{
    if (platform::Status made = platform::createFolderWithParents(keptFolder()); !made)
        return made;
    // Numbered names, since items from different depths may share a name; a number taken by an
    // earlier, interrupted switch is skipped.
    while (true) {
        const QString to = platform::joinPath(keptFolder(), QString::number(++nextKeptNumber_));
        platform::Status moved = platform::moveItem(hostItem, to);
        if (moved || moved.error != EEXIST)
            return moved;
    }
}

platform::Status ImportStaging::removeWorkFolder()
{
    return platform::removeTree(workFolder_);
}

std::optional<QStringList> ImportStaging::workFoldersBeside(const QString& hostFolder)
{
    return foldersBeside(hostFolder, workPrefix);
}

std::optional<QStringList> ImportStaging::legacyKeptFoldersBeside(const QString& hostFolder)
{
    return foldersBeside(hostFolder, legacyPrefix);
}

bool ImportStaging::restoreLegacyKeptFolder(const QString& hostFolder, const QString& keptFolder)
{
    const std::optional<QStringList> names = platform::folderEntryNames(keptFolder);
    if (!names)
        return false;
    bool all = true;
    for (const QString& name : *names) {
        const QString to = platform::joinPath(hostFolder, name);
        if (platform::itemKindNoFollow(to) != platform::ItemKind::Missing && !platform::removeTree(to)) {
            all = false;
            continue;
        }
        if (!platform::moveItem(platform::joinPath(keptFolder, name), to))
            all = false;
    }
    if (!all) {
        platform::log(QStringLiteral("recovery: some entries of %1 could not be put back into %2").arg(keptFolder, hostFolder));
        return false;
    }
    return platform::removeEmptyFolder(keptFolder).ok();
}

}  // namespace Transfer
