// Tree listings over the platform layer's folder walk.
#include "TreeListing.h"

#include "platform/system/DirectoryWalk.h"

#include <optional>

namespace Transfer {

// Turns a folder walk into a sorted map: the callback makes one entry per item, and a size or link
// text that could not be read only clears readable, so the walk goes on. A walk that fails returns
// its status and drops what was listed. holdsEntriesBelow then searches such a map by path prefix.
platform::Result<TreeListing> listTree(const QString& folder, ListedEntries entries)
{
    TreeListing listing;
    const platform::Status walked = platform::walkTree(folder, [&](const platform::WalkEntry& entry) {
        const std::string_view path = entry.relativePath();
        // A hidden top-level folder is still walked through; what is below it starts with "." too.
        if (entries == ListedEntries::VisibleTopLevel && path.front() == '.')
            return platform::WalkStep::Continue;
        ListedEntry listed;
        if (entry.isLink()) {
            listed.kind = ListedKind::Link;
            std::optional<std::string> target = entry.linkTarget();
            listed.readable = target.has_value();
            listed.linkTarget = std::move(target).value_or(std::string());
        } else if (entry.kind() == platform::ItemKind::Folder) {
            listed.kind = ListedKind::Folder;
        } else if (entry.kind() == platform::ItemKind::File) {
            listed.kind = ListedKind::File;
            const std::optional<quint64> size = entry.ownSize();
            listed.readable = size.has_value();
            listed.size = size.value_or(0);
        }
        listing.emplace(path, std::move(listed));
        return platform::WalkStep::Continue;
    });
    if (!walked)
        return walked;
    return listing;
}

bool holdsEntriesBelow(const TreeListing& listing, const std::string& path)
{
    const std::string prefix = path + '/';
    // Looking just after path itself would not do: '-' sorts before '/', so "a-b" stands between
    // "a" and "a/b". The first key not below "a/" is the first entry below "a", if there is one.
    const auto next = listing.lower_bound(prefix);
    return next != listing.end() && next->first.starts_with(prefix);
}

}  // namespace Transfer
