// The import preview: the source's and the host's listings merged by path.
#include "ImportPreview.h"

#include "FolderNames.h"
#include "TreeComparison.h"
#include "TreeListing.h"

#include "texts/Texts.h"

#include "platform/system/Paths.h"

#include <set>

namespace Transfer {
namespace {

// Sorts the names of two folder listings into added, replaced, removed, unchanged and conflicting.
// For the masks and then the presets, previewImportOf lists both sides, collects the paths whose
// items differ if contents are compared, and has previewFolder append to the one ImportPreview
// that both passes share. previewFolder walks the source first and then, with the delete step, the
// host for what the source lacks. previewText prints the filled lists and needs the same delete
// step, or removed names go unprinted.
constexpr size_t kFirstNames = 10;

// Whether the preview names the entry: a folder only when it holds nothing, since the names of
// what is below it name it otherwise.
bool isNamedInPreview(const TreeListing& listing, const TreeListing::value_type& entry)
{
    return entry.second.kind != ListedKind::Folder || !holdsEntriesBelow(listing, entry.first);
}

std::string shownName(const std::string& prefix, const TreeListing::value_type& entry)
{
    return prefix + entry.first + (entry.second.kind == ListedKind::Folder ? "/" : "");
}

// True when path lies below one of the folders (paths without a final "/").
bool liesBelowAny(const std::string& path, const std::set<std::string>& folders)
{
    // Tests each parent of the path but not the path itself: "a/b/c" looks up "a", then "a/b".
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (folders.contains(path.substr(0, slash)))
            return true;
    }
    return false;
}

// differing holds the paths that the host and the source both hold and whose items differ; null
// when the contents were not compared.
void previewFolder(const std::string& prefix, const TreeListing& source, const TreeListing& host,
                   const std::set<std::string>* differing, DeleteStep deleteStep, ImportPreview& preview)
{
    // Source paths in conflict so far. Skipping what lies below them relies on a folder coming
    // before its contents, as byte order has it ("a" before "a/b").
    std::set<std::string> conflicting;
    for (const auto& entry : source) {
        if (liesBelowAny(entry.first, conflicting))
            continue;
        const auto namesake = host.find(entry.first);
        const bool named = isNamedInPreview(source, entry);
        const bool sourceIsFolder = entry.second.kind == ListedKind::Folder;
        if (namesake == host.end()) {
            // A new folder with contents is left out here, as its entries are missing from the
            // host too and get their own turn.
            if (named)
                preview.added.push_back(shownName(prefix, entry));
        } else if (deleteStep == DeleteStep::Skipped && sourceIsFolder != (namesake->second.kind == ListedKind::Folder)) {
            // Merging cannot put a folder where a non-folder is, nor the other way round.
            conflicting.insert(entry.first);
            // Added without shownName, so a folder in conflict has no final "/", and it is named
            // even when it holds entries.
            preview.conflicts.push_back(prefix + entry.first);
        } else if (differing ? differing->contains(entry.first)
                             : !sourceIsFolder || namesake->second.kind != ListedKind::Folder) {
            // A folder meets a folder and merges; anything else takes the host item's place.
            preview.replaced.push_back(shownName(prefix, entry));
        } else if (named && differing) {
            // Without a comparison nothing is called unchanged, so a folder that meets a folder
            // then appears in no group, even an empty one.
            preview.unchanged.push_back(shownName(prefix, entry));
        }
    }
    if (deleteStep == DeleteStep::Skipped)
        return;
    // For a host folder "old" holding only "old/a", both absent from the source, just "old/a" is
    // named.
    for (const auto& entry : host) {
        if (!source.contains(entry.first) && isNamedInPreview(host, entry))
            preview.removed.push_back(shownName(prefix, entry));
    }
}

void appendGroup(QByteArray& text, const QString& label, const std::vector<std::string>& names, NameListing listing)
{
    text += Texts::previewGroupCount(label, names.size()).toUtf8();
    // With First, 12 names give ten lines and a closing line for the other 2; exactly ten give no
    // closing line.
    const size_t shown = listing == NameListing::All ? names.size() : std::min(names.size(), kFirstNames);
    for (size_t index = 0; index < shown; ++index) text += "  " + QByteArray::fromStdString(names[index]) + '\n';
    if (shown < names.size())
        text += Texts::previewMoreNames(names.size() - shown).toUtf8();
}

}  // namespace

platform::Status previewImport(const QString& source, const HostFolders& host, DeleteStep deleteStep,
                               ImportPreview& preview)
{
    return previewImportOf(platform::joinPath(source, kMattesFolderName), platform::joinPath(source, kPresetsFolderName),
                           host, deleteStep, ContentCheck::Compare, preview);
}

platform::Status previewImportOf(const QString& mattes, const QString& presets, const HostFolders& host,
                                 DeleteStep deleteStep, ContentCheck contents, ImportPreview& preview)
{
    // The members are references, so the pairs copy no strings; what they refer to outlives the
    // loop.
    const struct {
        const QString& sourceFolder;
        const QString& hostFolder;
        const QString& name;
    } pairs[] = {{mattes, host.mattes, kMattesFolderName}, {presets, host.presets, kPresetsFolderName}};
    for (const auto& pair : pairs) {
        // Names are only appended, never cleared: the caller passes an empty preview and drops it
        // on failure, since the first pair's names may already be in it.
        const platform::Result<TreeListing> sourceListed = listTree(pair.sourceFolder, ListedEntries::VisibleTopLevel);
        if (!sourceListed)
            return sourceListed.status();
        const platform::Result<TreeListing> hostListed = listTree(pair.hostFolder, ListedEntries::VisibleTopLevel);
        if (!hostListed)
            return hostListed.status();
        const TreeListing& sourceListing = *sourceListed;
        const TreeListing& hostListing = *hostListed;
        std::set<std::string> differing;
        if (contents == ContentCheck::Compare) {
            for (const Difference& difference :
                 compareListings(pair.hostFolder, hostListing, pair.sourceFolder, sourceListing)) {
                // A path that one side lacks is added or removed, not replaced, so it stays out of
                // the set.
                if (hostListing.contains(difference.relativePath) && sourceListing.contains(difference.relativePath))
                    differing.insert(difference.relativePath);
            }
        }
        // An empty set and null mean different things: empty says the contents were compared and
        // nothing differs, null that they were not compared.
        previewFolder(platform::toNativePath(pair.name).toStdString() + '/', sourceListing, hostListing,
                      contents == ContentCheck::Compare ? &differing : nullptr, deleteStep, preview);
    }
    return platform::Status::success();
}

QByteArray previewText(const ImportPreview& preview, DeleteStep deleteStep, NameListing listing)
{
    QByteArray text = Texts::kPreviewHeading.toUtf8();
    appendGroup(text, Texts::kPreviewAdded, preview.added, listing);
    appendGroup(text, Texts::kPreviewReplaced, preview.replaced, listing);
    if (deleteStep == DeleteStep::Taken)
        appendGroup(text, Texts::kPreviewRemoved, preview.removed, listing);
    appendGroup(text, Texts::kPreviewUnchanged, preview.unchanged, listing);
    // Unlike the groups above, which print their count even at zero, conflicts get no line when
    // there are none.
    if (!preview.conflicts.empty())
        appendGroup(text, Texts::kPreviewConflicts, preview.conflicts, listing);
    return text;
}

}  // namespace Transfer
