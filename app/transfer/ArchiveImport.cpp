// The archive import: a check of the headers, then an ImportSource that unpacks the archive into
// the staging.
#include "ArchiveImport.h"

#include "ArchiveListing.h"
#include "DifferenceLines.h"
#include "ImportSource.h"
#include "TreeRemoval.h"

#include "texts/Texts.h"

#include "platform/system/DirectoryWalk.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Log.h"
#include "platform/system/MoveItem.h"
#include "platform/system/Paths.h"
#include "platform/system/UniqueFolder.h"
#include "platform/system/ZipExtraction.h"

#include <QDir>

#include <cerrno>

namespace Transfer {
namespace {

// Where "Mattes" or "Presets" lies below the folder the archive was unpacked into.
QString unpackedFolder(const QString& unpacked, const std::string& root, const QString& name)
{
    // An empty root puts the folder directly below unpacked; a root of "Backup" with the name
    // "Mattes" gives unpacked/Backup/Mattes.
    return root.empty() ? platform::joinPath(unpacked, name)
                        : platform::joinPath(platform::joinPath(unpacked, platform::fromNativePath(QByteArray::fromStdString(root))), name);
}

// Whether a link at path (below the archive's top) pointing at target stays inside the archive,
// by the rule the unpacking applies: relative, climbing with leading ".." no higher than the top,
// then only descending. "\" counts as a separator, as the unpacking reads it.
bool linkStaysInside(const std::string& path, const std::string& target)
{
    // Refused before any component is looked at: an empty target, one starting at a root by either
    // separator, and one with ":" as its second character, such as "C:x".
    if (target.empty() || target[0] == '/' || target[0] == '\\' || (target.size() >= 2 && target[1] == ':'))
        return false;
    // One level for each "/" in the link's own path: "Top/Mattes/x" gives 2. listArchive has
    // already dropped empty and "." components, so doubled slashes cannot raise the count.
    qsizetype depth = 0;
    for (const char c : path)
        depth += c == '/' ? 1 : 0;
    qsizetype climb = 0;
    bool descending = false;
    std::string component;
    // Judges the component collected so far and empties it for the next one. A ".." after a name
    // is refused even where it would come back inside, as in "a/../b": "a" may itself be a link,
    // and then counting components would not tell where the path leads.
    const auto take = [&] {
        if (component == "..") {
            if (descending)
                return false;
            ++climb;
        } else if (!component.empty() && component != ".") {
            descending = true;
        }
        component.clear();
        return true;
    };
    for (const char c : target) {
        if (c == '/' || c == '\\') {
            if (!take())
                return false;
        } else {
            component += c;
        }
    }
    // The last component has no separator after it, so it is judged here. For a link at
    // "Top/Mattes/x", "../../y" climbs 2 of 2 levels and passes; "../../../y" climbs 3 and is
    // refused.
    return take() && climb <= depth;
}

// Moves an unpacked folder into its work folder, where it must land under its own name: a rename,
// or a copy where the two lie on different file systems.
bool moveIntoWorkFolder(const QString& unpacked, const QString& workFolder)
{
    const QString name = platform::lastPathComponent(unpacked);
    const platform::Status moved = platform::moveItem(unpacked, platform::joinPath(workFolder, name));
    if (moved)
        return true;
    // rename cannot cross file systems and fails with EXDEV. The copy leaves its original below
    // the unpacked folder, which stage removes at the end. Any other error is final.
    if (moved.error == EXDEV)
        return copyFolderInto(unpacked, workFolder);
    platform::log(QStringLiteral("import: could not move %1 into %2: %3").arg(unpacked, workFolder, moved.message));
    return false;
}

// The archive's side of an import, handed to importWith: stage fills the two work folders, and
// differencesFromStaged reads the archive again to check the result. Root and totals come from the
// earlier header check, so staging does not list the archive a second time.
class ArchiveSource final : public ImportSource {
public:
    // The check must be Importable: only then has checkArchive set the root, and an empty one
    // would otherwise be taken for the archive's top.
    ArchiveSource(QString archive, const ArchiveCheck& check)
        : archive_(std::move(archive)), root_(check.root), files_(check.files), bytes_(check.bytes)
    {
    }

    // Unpacks everything, checks that both folders are there, moves them out and removes the rest;
    // nullopt means success. The order matters, since the moves take their folders from the tree
    // that is removed last. A failure returns at once and leaves what was written so far in the
    // work folders.
    std::optional<StagingFailure> stage(const QString& mattesWork, const QString& presetsWork,
                                        Conversation& conversation) override
    {
        // Unpacking inside the masks' work folder lets Mattes be moved by a plain rename; Presets
        // may have to go to another file system, which moveIntoWorkFolder handles by copying.
        const QString unpacked = platform::joinPath(mattesWork, QStringLiteral(".unpacked"));
        if (const platform::Status made = platform::createFolderWithParents(unpacked); !made) {
            platform::log(QStringLiteral("import: %1").arg(made.message));
            return StagingFailure{Texts::kCopyFailedMsg, QString()};
        }
        // No source folders are named, as there are none to count; the totals follow from the
        // headers instead.
        conversation.copyStarting({}, {unpacked});
        conversation.copyTotalsKnown(files_, bytes_);
        const platform::Status unpackedAll = platform::unpackZipArchive(archive_, unpacked);
        if (!unpackedAll)
            return StagingFailure{Texts::kArchiveRefusedMsg, unpackedAll.message};
        const QString mattes = unpackedFolder(unpacked, root_, kMattesFolderName);
        const QString presets = unpackedFolder(unpacked, root_, kPresetsFolderName);
        // The headers said so; what was unpacked must say so too.
        if (platform::itemKindNoFollow(mattes) != platform::ItemKind::Folder ||
            platform::itemKindNoFollow(presets) != platform::ItemKind::Folder)
            return StagingFailure{Texts::kNoImportDataMsg, Texts::kNoDataInArchiveMsg2};
        if (!moveIntoWorkFolder(mattes, mattesWork) || !moveIntoWorkFolder(presets, presetsWork))
            return StagingFailure{Texts::kCopyFailedMsg, QString()};
        // Takes away whatever else the archive held, and the original of a copied folder. A
        // failure here fails the staging, since ".unpacked" would otherwise stay in the masks'
        // work folder beside the staged Mattes.
        if (const platform::Status removed = platform::removeTree(unpacked); !removed) {
            platform::log(QStringLiteral("import: could not remove %1: %2").arg(unpacked, removed.message));
            return StagingFailure{Texts::kCopyFailedMsg, QString()};
        }
        return std::nullopt;
    }

    // Compares each staged folder with its entries in the archive and returns the sum of the
    // differences. An archive that cannot be listed counts as one, so the result is never 0
    // without a comparison.
    size_t differencesFromStaged(const QString& stagedMattes, const QString& stagedPresets,
                                 Conversation& conversation) override
    {
        conversation.phaseChanged(Phase::Verifying);
        ArchiveListing listing;
        if (const platform::Status listed = listArchive(archive_, listing); !listed) {
            platform::log(QStringLiteral("verify: %1").arg(listed.message));
            return 1;
        }
        size_t differences = 0;
        for (const auto& [staged, name] : {std::pair{stagedMattes, kMattesFolderName}, std::pair{stagedPresets, kPresetsFolderName}}) {
            // Listed paths have no leading "/", so the separator is added only after a root:
            // "Top/Mattes", or just "Mattes".
            const std::string inArchive = (root_.empty() ? std::string() : root_ + '/') + name.toStdString();
            differences += logDifferences(compareFolderWithArchive(staged, listing, inArchive), name);
        }
        return differences;
    }

private:
    QString archive_;
    std::string root_;
    // Both totals are what the headers declare and serve the progress only.
    qint64 files_;
    quint64 bytes_;
};

}  // namespace

// The verdict starts as NotAnArchive and changes only where a reason or success is found. Links
// are judged before the data folders are looked for, so an archive with an outside link and no
// data is LinkOutside. That return comes in mid-loop, with files and bytes counted only up to the
// link.
ArchiveCheck checkArchive(const QString& archivePath)
{
    ArchiveCheck check;
    ArchiveListing listing;
    if (const platform::Status listed = listArchive(archivePath, listing, ArchiveContents::HeadersOnly); !listed) {
        // ELIBACC marks a library that cannot be used, as opposed to an archive that cannot be
        // read.
        if (listed.error == ELIBACC)
            check.verdict = ArchiveCheck::Verdict::ReaderUnusable;
        check.detail = listed.message;
        return check;
    }
    for (const auto& [path, entry] : listing.entries) {
        const size_t slash = path.rfind('/');
        // Looks at the first character of the entry's own name: in "Top/Mattes/.hidden" the last
        // slash is at 10, so the character at 11 decides and the file is not counted. Paths are
        // never empty and never end in "/", so the index is valid.
        if (entry.kind != ListedKind::Folder && path[slash == std::string::npos ? 0 : slash + 1] != '.') {
            ++check.files;
            // A link counts with the length of its target, which is also the size a file system
            // gives for a symbolic link.
            check.bytes += entry.kind == ListedKind::Link ? entry.linkTarget.size() : entry.size;
        }
        if (entry.kind == ListedKind::Link && !linkStaysInside(path, entry.linkTarget)) {
            check.verdict = ArchiveCheck::Verdict::LinkOutside;
            check.detail = Texts::linkAndTarget(platform::fromNativePath(QByteArray::fromStdString(path)),
                                                platform::fromNativePath(QByteArray::fromStdString(entry.linkTarget)));
            return check;
        }
    }
    // An empty string is a valid root, the archive's top; only nullopt means that there is no
    // data.
    const std::optional<std::string> root = dataRootOf(listing.entries);
    if (!root) {
        check.verdict = ArchiveCheck::Verdict::NoData;
        return check;
    }
    check.verdict = ArchiveCheck::Verdict::Importable;
    check.root = *root;
    return check;
}

bool acceptArchive(const ArchiveCheck& check, Conversation& conversation)
{
    // Without a default label, a compiler can warn when a new verdict is not handled here.
    switch (check.verdict) {
        case ArchiveCheck::Verdict::Importable:
            return true;
        case ArchiveCheck::Verdict::NotAnArchive:
            conversation.tell(Outcome::Failure, Texts::kArchiveUnreadableMsg, Texts::archiveUnreadableMsg2(check.detail));
            return false;
        case ArchiveCheck::Verdict::ReaderUnusable:
            conversation.tell(Outcome::Failure, Texts::kArchiveUnreadableMsg,
                              Texts::archiveReaderUnusableMsg2(check.detail));
            return false;
        case ArchiveCheck::Verdict::NoData:
            conversation.tell(Outcome::Failure, Texts::kNoImportDataMsg, Texts::kNoDataInArchiveMsg2);
            return false;
        case ArchiveCheck::Verdict::LinkOutside:
            conversation.tell(Outcome::Failure, Texts::kArchiveRefusedMsg, Texts::linkOutsideMsg2(check.detail));
            return false;
    }
    return false;
}

void importFromArchive(const QString& archivePath, const HostFolders& host, Conversation& conversation, CopyCheck check)
{
    if (liesInHostFolder(archivePath, host)) {
        conversation.tell(Outcome::Failure, Texts::kInsideHostMsg, Texts::kInsideHostMsg2);
        return;
    }
    // Only headers are read up to this point, so a refused archive ends the import before
    // importWith is called.
    const ArchiveCheck checked = checkArchive(archivePath);
    if (!acceptArchive(checked, conversation))
        return;
    ArchiveSource source(archivePath, checked);
    importWith(source, host, conversation, check);
}

// The check must come from this same archive, as its root tells where the two folders lie in the
// unpacked copy. preview is filled only when the unpacking succeeds.
platform::Status previewArchiveImport(const QString& archivePath, const ArchiveCheck& check, const HostFolders& host,
                                      DeleteStep deleteStep, ImportPreview& preview)
{
    const std::optional<QString> temporary =
        platform::createUniqueFolder(platform::joinPath(QDir::tempPath(), QStringLiteral("ql-mask-preset-preview-")));
    if (!temporary)
        return platform::Status::failure(EIO, QStringLiteral("cannot make a temporary folder in ") + QDir::tempPath());
    platform::Status status = platform::unpackZipArchive(archivePath, *temporary);
    if (status)
        status = previewImportOf(unpackedFolder(*temporary, check.root, kMattesFolderName),
                                 unpackedFolder(*temporary, check.root, kPresetsFolderName), host, deleteStep,
                                 ContentCheck::Compare, preview);
    // Runs after a failed unpacking or preview too, so that a partly filled folder does not stay
    // behind. Its own failure is only logged and leaves the returned status as it was.
    if (const platform::Status removed = removeTreeInParallel(*temporary); !removed)
        platform::log(QStringLiteral("preview: could not remove %1: %2").arg(*temporary, removed.message));
    return status;
}

// Neither the name's ending nor the content is looked at; a file that is no ZIP archive is refused
// later by checkArchive.
bool isArchiveSource(const QString& path)
{
    return platform::itemKind(path) == platform::ItemKind::File;
}

}  // namespace Transfer
