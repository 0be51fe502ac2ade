// Every entry below a folder, listed once in path order with what a comparison needs of it.
#pragma once

#include "platform/system/Result.h"

#include <QString>

#include <map>
#include <string>

namespace Transfer {

enum class ListedKind { Folder, File, Link, Other };

struct ListedEntry {
    ListedKind kind = ListedKind::Other;
    quint64 size = 0;        // files only: the file's length
    std::string linkTarget;  // links only: the text the link holds
    bool readable = true;    // false when the size or the link's text could not be read
};

// Paths below the folder, as the file system's bytes ("Portrait/a.qlm"), in byte order.
using TreeListing = std::map<std::string, ListedEntry>;

// Which entries of a folder are listed.
enum class ListedEntries {
    All,
    // What an import brings in or takes out: the top-level entries whose names do not begin
    // with ".", and everything below them.
    VisibleTopLevel,
};

// Lists the folder's entries. Links are listed as links, never followed; a link to a folder is not
// entered. Fails only when the folder cannot be walked.
[[nodiscard]] platform::Result<TreeListing> listTree(const QString& folder, ListedEntries entries);

// True when the listing holds anything below path ("a/b" below "a", not "a-b").
[[nodiscard]] bool holdsEntriesBelow(const TreeListing& listing, const std::string& path);

}  // namespace Transfer
