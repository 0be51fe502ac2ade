// Walking a folder tree one entry at a time, and listing the names directly inside a folder.
// Paths are texts and none of these expands "~" (see Paths.h).
#pragma once

#include "brenvo/Export.h"

#include "platform/system/FileSystem.h"
#include "platform/system/Result.h"
#include "platform/system/Status.h"

#include <QString>
#include <QStringList>

#include "platform/system/Descriptor.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform BRENVO_EXPORT {

// One entry met by walkTree. Its views and its descriptor are valid only during the visit.
class WalkEntry {
public:
    // The entry's path below the walked folder, as the file system's bytes, with one "/" between
    // components and none at either end: "sub/b.txt".
    [[nodiscard]] std::string_view relativePath() const { return relativePath_; }

    // The last component of relativePath(): "b.txt".
    [[nodiscard]] std::string_view name() const { return name_; }

    // The kind with a final symbolic link followed, as itemKind gives it: a link to a folder is a
    // Folder, a dangling link is Missing, an entry that vanished during the walk is Missing too.
    // Unlike itemKind, a link that cannot be followed (a loop of links) is Missing as well: the
    // walk never says Unreadable.
    [[nodiscard]] ItemKind kind() const { return kind_; }

    // True when the entry itself is a symbolic link.
    [[nodiscard]] bool isLink() const { return isLink_; }

    // The size of the entry itself (a link's own size, not its target's); nullopt when the entry
    // can no longer be asked about. Each call asks the file system.
    [[nodiscard]] std::optional<quint64> ownSize() const;

    // What the entry, a symbolic link, points at, as the link's own bytes (readlink); nullopt
    // when it is no link or can no longer be read.
    [[nodiscard]] std::optional<std::string> linkTarget() const;

private:
    friend class TreeWalker;
    WalkEntry() = default;

    std::string_view relativePath_;
    std::string_view name_;
    ItemKind kind_ = ItemKind::Missing;
    bool isLink_ = false;
    int folderDescriptor_ = -1;
};

// A visitor's answer: go on with the walk, or end it at once.
enum class WalkStep { Continue, Stop };

// Called with every entry the walk reaches; the entry is valid only during the call.
using WalkVisitor = std::function<WalkStep(const WalkEntry&)>;

// Calls visit for every entry at every depth below folder, hidden ones included, in the order the
// file system lists them; a folder is visited before what it holds. Only real folders are entered:
// a link to a folder is visited but not followed, so a link cycle cannot loop. A sub-folder that
// cannot be opened (no permission, removed meanwhile) is visited and skipped. The walk ends when
// the entries run out or visit answers Stop.
//
// The kind of an entry comes from the folder listing itself; the file system is asked again only
// for links and for entries whose kind the listing does not tell. Memory stays flat however large
// the tree: one path buffer, and one open folder stream for each level of the current branch, so
// a branch deeper than the process's descriptor limit is not entered below that depth.
// Fails only when folder itself cannot be opened as a folder.
[[nodiscard]] Status walkTree(const QString& folder, const WalkVisitor& visit);

// One entry of a folder listed by OpenFolder::sortedEntries.
struct FolderEntry {
    std::string name;               // the file system's bytes
    ItemKind kind = ItemKind::Other;  // of the entry itself: Folder, File, Other; Missing when it vanished
    bool isLink = false;            // a symbolic link (kind is then Other)
};

// An open folder, for walks that go through two trees side by side a folder at a time, and for
// the files and folders below it, named relative to it.
class OpenFolder {
public:
    // Opens the folder at path (a final link followed). Fails, saying why, when it is no folder or
    // cannot be opened.
    [[nodiscard]] static Result<OpenFolder> open(const QString& path);

    // Opens the entry name of this folder, a real folder only: a link to a folder is not followed.
    [[nodiscard]] std::optional<OpenFolder> openChild(const std::string& name) const;

    // Opens the folder at relativePath below this one ("sub/inner"), through real folders only:
    // a link anywhere on the way is not followed.
    [[nodiscard]] std::optional<OpenFolder> openBelow(const std::string& relativePath) const;

    // The entries directly inside, hidden ones included, without "." and "..", in byte order of
    // their names. The kind comes from the listing; the file system is asked again only where the
    // listing does not tell. A read error ends the listing as its end does.
    [[nodiscard]] std::vector<FolderEntry> sortedEntries() const;

    // The size of name itself (a link's own size); nullopt when it can no longer be asked about.
    // name may be a path below this folder ("sub/b.txt").
    [[nodiscard]] std::optional<quint64> ownSize(const std::string& name) const;

    // What the link name points at, as its own bytes; nullopt when it is no link or cannot be read.
    [[nodiscard]] std::optional<std::string> linkTarget(const std::string& name) const;

    // The open folder's descriptor, still owned by this object (for the *at calls).
    [[nodiscard]] int descriptor() const { return descriptor_.get(); }

private:
    explicit OpenFolder(Descriptor descriptor) : descriptor_(std::move(descriptor)) {}

    Descriptor descriptor_;
};

// Gives the calling thread a descriptor table of its own, a copy of the process's, so that a
// thread that opens and closes many files does not contend for the shared table's lock with the
// others. Descriptors it opens from then on are its own: no other thread can use them, and those
// it leaves open are closed when it ends. False, and the table stays shared, where the system
// refuses.
[[nodiscard]] bool useOwnDescriptorTable();

// The names directly inside folder, hidden ones included, without "." and "..", in the file
// system's order. Fails, with the errno of the call that failed, when folder is missing, not a
// folder or cannot be read to its end.
[[nodiscard]] Result<QStringList> folderEntryNames(const QString& folder);

}  // namespace platform
