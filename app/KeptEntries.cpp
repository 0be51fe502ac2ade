// Keeping host entries aside during an import with delete-first, and putting them back.
#include "KeptEntries.h"

#include "platform/DirectoryWalk.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/MoveItem.h"
#include "platform/Paths.h"
#include "platform/UniqueFolder.h"

#include <algorithm>

#include <optional>
#include <utility>

namespace Transfer {
namespace {

bool isHiddenName(const QString& name)
{
    return name.startsWith(u'.');
}

// The entries the shell's "*" matches; null when the folder is there but cannot be read, an empty
// list when it is missing.
std::optional<QStringList> visibleEntries(const QString& folder)
{
    if (platform::itemKind(folder) != platform::ItemKind::Folder)
        return QStringList();
    std::optional<QStringList> names = platform::folderEntryNames(folder);
    if (names)
        names->removeIf(isHiddenName);
    return names;
}

}  // namespace

KeptEntries::KeptEntries(QString hostFolder) : hostFolder_(std::move(hostFolder)) {}

bool KeptEntries::keepAside()
{
    const std::optional<QStringList> names = visibleEntries(hostFolder_);
    if (!names)
        return false;
    aside_ = true;
    if (names->isEmpty())
        return true;

    // Beside the real folder, so that a host folder reached through a link still renames on its
    // own file system.
    const std::optional<QString> resolved = platform::resolvedPath(hostFolder_);
    if (!resolved) {
        aside_ = false;
        return false;
    }
    const QString parent = resolved->left(std::max<qsizetype>(resolved->lastIndexOf(u'/'), 1));
    const std::optional<QString> folder = platform::createUniqueFolder(
        platform::joinPath(parent, u'.' + platform::lastPathComponent(*resolved) + QStringLiteral("-kept-")));
    if (!folder) {
        aside_ = false;
        return false;
    }
    keptFolder_ = *folder;
    for (const QString& name : *names) {
        if (!platform::moveItem(platform::joinPath(hostFolder_, name), platform::joinPath(keptFolder_, name))) {
            // The failed delete is told to the user; only what cannot be put back is logged.
            aside_ = false;
            [[maybe_unused]] const bool restored = moveBack();
            return false;
        }
        keptNames_.append(name);
    }
    return true;
}

bool KeptEntries::putBack()
{
    if (!aside_)
        return true;
    aside_ = false;
    bool cleared = true;
    if (const std::optional<QStringList> broughtIn = visibleEntries(hostFolder_)) {
        for (const QString& name : *broughtIn) {
            const platform::Status removed = platform::removeTree(platform::joinPath(hostFolder_, name));
            if (!removed) {
                platform::log(QStringLiteral("import: could not remove %1 after the failed copy: %2")
                                  .arg(name, removed.message));
                cleared = false;
            }
        }
    } else {
        cleared = false;
    }
    return moveBack() && cleared;
}

bool KeptEntries::discard()
{
    aside_ = false;
    if (keptFolder_.isNull())
        return true;
    const platform::Status removed = platform::removeTree(keptFolder_);
    if (!removed) {
        platform::log(QStringLiteral("import: could not delete the replaced entries in %1: %2")
                          .arg(keptFolder_, removed.message));
        return false;
    }
    keptNames_.clear();
    keptFolder_.clear();
    return true;
}

bool KeptEntries::moveBack()
{
    if (keptFolder_.isNull())
        return true;
    QStringList stillKept;
    for (const QString& name : std::as_const(keptNames_)) {
        const platform::Status moved =
            platform::moveItem(platform::joinPath(keptFolder_, name), platform::joinPath(hostFolder_, name));
        if (!moved)
            stillKept.append(name);
    }
    if (!stillKept.isEmpty()) {
        platform::log(QStringLiteral("import: %1 entries could not be put back into %2; they are kept in %3")
                          .arg(QString::number(stillKept.size()), hostFolder_, keptFolder_));
        keptNames_ = stillKept;
        return false;
    }
    // rmdir, not a tree removal: should anything else have landed in it, it stays.
    if (!platform::removeEmptyFolder(keptFolder_))
        platform::log(QStringLiteral("import: could not remove the empty folder %1").arg(keptFolder_));
    keptNames_.clear();
    keptFolder_.clear();
    return true;
}

}  // namespace Transfer
