// Removing a tree with the files of each folder, or its sub-folders, shared among threads: on a
// file system that frees a deleted file's blocks after the call has let go of the folder's lock
// (ext4 with online discard), deletions in flight together overlap.
#include "TreeRemoval.h"

#include "WorkPool.h"

#include "HeldFolder.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Paths.h"

#include <atomic>
#include <cerrno>
#include <system_error>
#include <vector>

namespace Transfer {
namespace {

struct Removal {
    WorkPool pool;
    FirstFailure failure;
    std::atomic<bool> failed = false;
    size_t order = 0;  // the order in which failures are offered, the first kept
};

// 0 for an entry that is gone (also one gone before this call got to it), else the errno.
int errorOf(const platform::Status& status)
{
    return status || status.error == ENOENT ? 0 : status.error;
}

// Whether a folder's entries are removed one after another on the calling thread, or handed to the
// pool as removeAllOf says.
enum class Entries { InTurn, Shared };

int removeAllOf(const platform::HeldFolder& folder, Removal& removal, Entries how);

// Removes the entry of parent with everything below it, the entries of a folder as told.
int removeEntry(const platform::HeldFolder& parent, const platform::HeldEntry& entry, Removal& removal, Entries how)
{
    if (removal.failed.load(std::memory_order_relaxed))
        return ECANCELED;
    if (!entry.isFolder) {
        const platform::Status removed = platform::removeNonFolderEntry(parent, entry.name);
        // The listing's kind was unknown, or the name became a folder meanwhile.
        if (removed.error != EISDIR)
            return errorOf(removed);
    }
    const platform::Result<platform::HeldFolder> folder = parent.openFolder(entry.name);
    if (!folder)
        return folder.error() == ENOENT ? 0 : folder.error();
    if (const int error = removeAllOf(*folder, removal, how); error != 0)
        return error;
    return errorOf(platform::removeEmptyEntry(parent, entry.name));
}

// Empties folder; the first errno that stops it, or 0.
int removeAllOf(const platform::HeldFolder& folder, Removal& removal, Entries how)
{
    const platform::Result<std::vector<platform::HeldEntry>> entries = folder.entries();
    if (!entries)
        return entries.error();
    const auto offer = [&](size_t index, int error) {
        if (error == 0 || error == ECANCELED)
            return;
        removal.failed = true;
        removal.failure.offer(index, platform::Status::failure(error, QString()));
    };
    if (how == Entries::InTurn) {
        for (size_t index = 0; index < entries->size(); ++index) {
            if (const int error = removeEntry(folder, (*entries)[index], removal, Entries::InTurn); error != 0)
                return error;
        }
        return 0;
    }
    std::vector<size_t> inTurn;
    std::vector<size_t> spread;
    size_t folders = 0;
    for (const platform::HeldEntry& entry : *entries)
        folders += entry.isFolder ? 1 : 0;
    // Whole folders to the threads when there are enough of them for every thread, and enough
    // entries for the pool to share them at all (a smaller batch runs on this thread); else each
    // folder in turn, its own entries shared.
    const bool wholeFolders = folders >= removal.pool.threads() && entries->size() >= WorkPool::kInlineBelow;
    for (size_t index = 0; index < entries->size(); ++index)
        ((*entries)[index].isFolder && !wholeFolders ? inTurn : spread).push_back(index);
    // Each folder's failures are offered under their own base, so that the first in the walk's
    // order is kept as the one told.
    const size_t base = removal.order;
    removal.order += entries->size();
    removal.pool.forEach(spread.size(), [&](size_t item) {
        const size_t index = spread[item];
        offer(base + index, removeEntry(folder, (*entries)[index], removal, Entries::InTurn));
    });
    for (const size_t index : inTurn)
        offer(base + index, removeEntry(folder, (*entries)[index], removal, Entries::Shared));
    return removal.failed ? ECANCELED : 0;
}

}  // namespace

platform::Status removeTreeInParallel(const QString& path)
{
    // Anything but a real folder named by a path with a parent, and a folder whose parent cannot
    // be held, goes the one way.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || slash == path.size() - 1 || platform::itemKindNoFollow(path) != platform::ItemKind::Folder)
        return platform::removeTree(path);
    const platform::Result<platform::HeldFolder> parent = platform::HeldFolder::open(slash == 0 ? QStringLiteral("/") : path.left(slash));
    if (!parent)
        return platform::removeTree(path);
    Removal removal;
    const platform::HeldEntry top{platform::toNativePath(path.mid(slash + 1)), true, false};
    int error = removeEntry(*parent, top, removal, Entries::Shared);
    if (error == ECANCELED || removal.failed)
        error = removal.failure.take().error;
    if (error == 0)
        return platform::Status::success();
    return platform::Status::failure(
        error, QStringLiteral("removeTree(%1): %2").arg(path, QString::fromStdString(std::error_code(error, std::generic_category()).message())));
}

}  // namespace Transfer
