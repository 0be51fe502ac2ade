// The import preview: the source's and the host's listings merged by path.
#include "ImportPreview.h"

#include "Transfer.h"
#include "TreeComparison.h"
#include "TreeListing.h"

#include "platform/Paths.h"

#include <set>

namespace Transfer {
namespace {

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

// differing holds the paths that the host and the source both hold and that differ.
void previewFolder(const std::string& prefix, const TreeListing& source, const TreeListing& host,
                   const std::set<std::string>& differing, DeleteStep deleteStep, ImportPreview& preview)
{
    for (const auto& entry : source) {
        const auto namesake = host.find(entry.first);
        const bool named = isNamedInPreview(source, entry);
        if (namesake == host.end()) {
            if (named)
                preview.added.push_back(shownName(prefix, entry));
        } else if (differing.contains(entry.first)) {
            // Anything but a folder meeting a folder takes the host item's place.
            preview.replaced.push_back(shownName(prefix, entry));
        } else if (named) {
            preview.unchanged.push_back(shownName(prefix, entry));
        }
    }
    if (deleteStep == DeleteStep::Skipped)
        return;
    for (const auto& entry : host) {
        if (!source.contains(entry.first) && isNamedInPreview(host, entry))
            preview.removed.push_back(shownName(prefix, entry));
    }
}

void appendGroup(QByteArray& text, const QString& label, const std::vector<std::string>& names, NameListing listing)
{
    text += QStringLiteral("%1: %2 件\n").arg(label).arg(names.size()).toUtf8();
    const size_t shown = listing == NameListing::All ? names.size() : std::min(names.size(), kFirstNames);
    for (size_t index = 0; index < shown; ++index) text += "  " + QByteArray::fromStdString(names[index]) + '\n';
    if (shown < names.size())
        text += QStringLiteral("  ほか %1 件（すべては --list で）\n").arg(names.size() - shown).toUtf8();
}

}  // namespace

platform::Status previewImport(const QString& source, const HostFolders& host, DeleteStep deleteStep,
                               ImportPreview& preview)
{
    const struct {
        QString sourceFolder;
        const QString& hostFolder;
        const QString& name;
    } pairs[] = {{platform::joinPath(source, kMattesFolderName), host.mattes, kMattesFolderName},
                 {platform::joinPath(source, kPresetsFolderName), host.presets, kPresetsFolderName}};
    for (const auto& pair : pairs) {
        TreeListing sourceListing;
        TreeListing hostListing;
        if (platform::Status status = listTree(pair.sourceFolder, ListedEntries::VisibleTopLevel, sourceListing);
            !status)
            return status;
        if (platform::Status status = listTree(pair.hostFolder, ListedEntries::VisibleTopLevel, hostListing); !status)
            return status;
        std::set<std::string> differing;
        for (const Difference& difference :
             compareListings(pair.hostFolder, hostListing, pair.sourceFolder, sourceListing)) {
            if (hostListing.contains(difference.relativePath) && sourceListing.contains(difference.relativePath))
                differing.insert(difference.relativePath);
        }
        previewFolder(platform::toNativePath(pair.name).toStdString() + '/', sourceListing, hostListing, differing,
                      deleteStep, preview);
    }
    return platform::Status::success();
}

QByteArray previewText(const ImportPreview& preview, DeleteStep deleteStep, NameListing listing)
{
    QByteArray text = QStringLiteral("取り込みの予定（何も変更していません）\n").toUtf8();
    appendGroup(text, QStringLiteral("追加"), preview.added, listing);
    appendGroup(text, QStringLiteral("置き換え"), preview.replaced, listing);
    if (deleteStep == DeleteStep::Taken)
        appendGroup(text, QStringLiteral("削除"), preview.removed, listing);
    appendGroup(text, QStringLiteral("変更なし"), preview.unchanged, listing);
    return text;
}

}  // namespace Transfer
