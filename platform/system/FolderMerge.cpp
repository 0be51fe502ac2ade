// The staged merge: a check pass over both trees, then renames recorded so they can be undone.
#include "platform/system/FolderMerge.h"

#include "platform/system/DirectoryWalk.h"
#include "platform/system/FileSystem.h"
#include "platform/system/MoveItem.h"
#include "platform/system/Paths.h"

#include <cerrno>
#include <vector>

namespace platform BRENVO_EXPORT {
namespace {

// Gives both kinds of clash the same EEXIST failure, with the text reading as what followed by the
// path in the destination.
Status clash(const QString& path, const char* what)
{
    return Status::failure(EEXIST, QStringLiteral("%1 %2").arg(QString::fromLatin1(what), path));
}

// Walks the staged tree only as deep as the destination has matching folders, and changes nothing.
// The first obstacle ends the walk, and its failure is passed up through every level of the
// recursion.
Status checkMerge(const QString& staged, const QString& destination)
{
    const Result<QStringList> names = folderEntryNames(staged);
    if (!names)
        return Status::failure(EIO, QStringLiteral("cannot list the staged folder %1").arg(staged));
    for (const QString& name : *names) {
        const QString from = joinPath(staged, name);
        const QString to = joinPath(destination, name);
        const ItemKind existing = itemKindNoFollow(to);
        // Nothing below a missing name can clash, so a staged folder found here is not descended
        // into.
        if (existing == ItemKind::Missing)
            continue;
        if (existing == ItemKind::Unreadable)
            return Status::failure(EIO, QStringLiteral("cannot look at %1").arg(to));
        if (itemKindNoFollow(from) == ItemKind::Folder) {
            if (existing != ItemKind::Folder)
                return clash(to, existing == ItemKind::File ? "a file where the archive has a folder:"
                                                              : "a link or special file where the archive has a folder:");
            if (Status checked = checkMerge(from, to); !checked)
                return checked;
        } else if (existing == ItemKind::Folder) {
            // Any other non-folder in the destination passes the check, since into() sets it aside
            // and replaces it.
            return clash(to, "a folder where the archive has a file:");
        }
    }
    return Status::success();
}

// One object serves the whole recursion, so a failure deep in a subfolder can also undo the moves
// made in the levels above it.
class Merge {
public:
    explicit Merge(QString asideFolder) : aside_(std::move(asideFolder)) {}

    Status into(const QString& staged, const QString& destination)
    {
        Result<QStringList> names = folderEntryNames(staged);
        if (!names)
            return Status::failure(EIO, QStringLiteral("cannot list the staged folder %1").arg(staged));
        names->sort();  // the same order on every file system
        for (const QString& name : *names) {
            const QString from = joinPath(staged, name);
            const QString to = joinPath(destination, name);
            const ItemKind existing = itemKindNoFollow(to);
            Status moved = Status::success();
            if (existing == ItemKind::Missing) {
                // A staged folder that is new to the destination goes over whole, in a single
                // rename.
                moved = move(from, to);
            } else if (existing == ItemKind::Folder && itemKindNoFollow(from) == ItemKind::Folder) {
                moved = into(from, to);
            } else {
                // The count of recorded moves serves as the name, so items of the same name from
                // different folders cannot collide. The first replacement, with nothing moved
                // before it, becomes "0" and records two moves; a replacement right after it
                // becomes "2".
                moved = move(to, joinPath(aside_, QString::number(moves_.size())));
                if (moved)
                    moved = move(from, to);
            }
            if (!moved)
                return moved;
        }
        return Status::success();
    }

    void undo()
    {
        // Newest first, because moveItem refuses an existing target: the staged item must leave
        // the destination before the one set aside can return to that name.
        for (auto step = moves_.rbegin(); step != moves_.rend(); ++step)
            (void)moveItem(step->to, step->from);
        moves_.clear();
    }

private:
    struct Step {
        QString from;
        QString to;
    };

    Status move(const QString& from, const QString& to)
    {
        Status moved = moveItem(from, to);
        // Only a move that succeeded is recorded, so undo() does not try to reverse one that never
        // happened.
        if (moved)
            moves_.push_back({from, to});
        return moved;
    }

    QString aside_;
    std::vector<Step> moves_;
};

}  // namespace

Status mergeFolderInto(const QString& staged, const QString& destination, const QString& asideFolder)
{
    if (Status checked = checkMerge(staged, destination); !checked)
        return checked;
    Merge merge(asideFolder);
    Status merged = merge.into(staged, destination);
    if (!merged)
        merge.undo();
    return merged;
}

}  // namespace platform
