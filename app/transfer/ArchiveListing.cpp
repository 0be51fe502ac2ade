// Archive listings: one pass over the archive with libarchive's reader (platform/system/ZipReading.h),
// digests taken as the bytes stream by.
#include "ArchiveListing.h"

#include "ContentDigest.h"
#include "FileReading.h"
#include "platform/system/Paths.h"
#include "platform/system/ZipReading.h"

#include <QByteArrayList>

#include <algorithm>

namespace Transfer {
namespace {

// XXH128_hash_t is a plain C struct without operator==; a pair can be compared and stored
// directly.
std::pair<quint64, quint64> halves(const XXH128_hash_t& hash)
{
    return {hash.high64, hash.low64};
}

// "a//./b/" as "a/b"; "\" stays part of a name, as the platform's names may hold it.
std::string normalized(const QByteArray& name)
{
    std::string path;
    for (const QByteArray& component : name.split('/')) {
        // Dropping empty components also removes a leading and a trailing "/", so a folder entry
        // "Mattes/" and the folder implied by "Mattes/a" share one key. ".." is kept as it stands.
        if (component.isEmpty() || component == ".")
            continue;
        if (!path.empty())
            path += '/';
        path += component.toStdString();
    }
    return path;
}

// The digest of a file on disk; nullopt when it cannot be read through.
std::optional<std::pair<quint64, quint64>> digestOfFile(const QString& path, ContentDigest& digest,
                                                        std::vector<std::byte>& buffer)
{
    // The digest and the buffer are the caller's and serve one file after another, so what the
    // last file left must be cleared first.
    digest.reset();
    const platform::Status read =
        platform::readFileInPieces(path, buffer, [&](std::span<const std::byte> piece) { digest.add(piece); });
    if (!read)
        return std::nullopt;
    return halves(digest.value());
}

}  // namespace

// Fills listing while the archive streams by, so after a failure it may hold the entries read
// until then. It is not emptied first; callers pass a new one.
platform::Status listArchive(const QString& archivePath, ArchiveListing& listing, ArchiveContents contents)
{
    ContentDigest digest;
    if (!digest.usable())
        return platform::Status::failure(ENOMEM, QStringLiteral("cannot set up the digest"));
    return platform::readZipArchive(archivePath, [&](const platform::ZipEntryHeader& header,
                                                     const platform::ZipDataReader& readData) {
        const std::string path = normalized(header.name);
        if (path.empty())
            return platform::Status::success();
        // The folders on the way are folders, whether or not the archive has entries for them.
        ListedEntry folder;
        folder.kind = ListedKind::Folder;
        // "Top/Mattes/a" adds "Top" and "Top/Mattes". try_emplace leaves a path that is already
        // listed untouched.
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            listing.entries.try_emplace(path.substr(0, slash), folder);
        ListedEntry listed;
        switch (header.kind) {
            case platform::ZipEntryHeader::Kind::Folder:
                listed.kind = ListedKind::Folder;
                break;
            case platform::ZipEntryHeader::Kind::Link:
                listed.kind = ListedKind::Link;
                listed.linkTarget = header.linkTarget.toStdString();
                break;
            case platform::ZipEntryHeader::Kind::File: {
                listed.kind = ListedKind::File;
                listed.size = header.size;
                listed.readable = !header.encrypted;
                // The header's size stands when the content is not read, and no digest is stored.
                if (!listed.readable || contents == ArchiveContents::HeadersOnly)
                    break;
                digest.reset();
                quint64 length = 0;
                const platform::Status read = readData([&](std::span<const std::byte> piece) {
                    digest.add(piece);
                    length += piece.size();
                });
                // A failed read marks this one entry unreadable and the pass goes on;
                // compareFolderWithArchive then reports that file alone.
                listed.readable = read.ok();
                // The bytes actually delivered replace the size the header gave.
                listed.size = length;
                if (read)
                    listing.digests[path] = halves(digest.value());
                break;
            }
            case platform::ZipEntryHeader::Kind::HardLink:
            case platform::ZipEntryHeader::Kind::Other:
                listed.kind = ListedKind::Other;
                break;
        }
        // A later entry of the same path replaces the earlier one, including a folder that was
        // only implied.
        listing.entries.insert_or_assign(path, std::move(listed));
        return platform::Status::success();
    });
}

// Tries the top first, whatever else lies there, then a folder that is the only item at the top.
// "Top/Mattes" and "Top/Presets" give "Top"; one more item beside "Top" gives nullopt. Archives
// without folder entries work too, since listArchive adds the implied folders.
std::optional<std::string> dataRootOf(const TreeListing& entries)
{
    const auto holdsBoth = [&](const std::string& root) {
        const std::string prefix = root.empty() ? root : root + '/';
        for (const char* name : {"Mattes", "Presets"}) {
            const auto found = entries.find(prefix + name);
            if (found == entries.end() || found->second.kind != ListedKind::Folder)
                return false;
        }
        return true;
    };
    if (holdsBoth(""))
        return std::string();
    std::optional<std::string> top;
    for (const auto& [path, entry] : entries) {
        const std::string first = path.substr(0, path.find('/'));
        if (top && first != *top)
            return std::nullopt;
        top = first;
    }
    // top is still unset when the listing is empty. A lone file at the top fails in holdsBoth.
    if (top && holdsBoth(*top))
        return top;
    return std::nullopt;
}

// Returns paths relative to folder, so "Top/Mattes/a/b" becomes "a/b"; the folder itself is left
// out. folder must not be empty, as the prefix "/" would match nothing.
TreeListing entriesBelow(const TreeListing& entries, const std::string& folder)
{
    TreeListing below;
    // The "/" keeps a neighbour such as "Top/Mattes2" out. Paths with one prefix stand together in
    // the sorted listing, so the loop can stop at the first that lacks it.
    const std::string prefix = folder + '/';
    for (auto entry = entries.lower_bound(prefix); entry != entries.end() && entry->first.starts_with(prefix); ++entry)
        below.emplace(entry->first.substr(prefix.size()), entry->second);
    return below;
}

// Walks two sorted listings side by side and compares file contents by digest: the folder's files
// are read here, the archive's digests were taken by listArchive. When the folder cannot be
// listed, the status says so and no differences are given.
TreeComparison compareFolderWithArchive(const QString& folder, const ArchiveListing& archive,
                                        const std::string& archiveFolder)
{
    TreeComparison result;
    const platform::Result<TreeListing> listed = listTree(folder, ListedEntries::All);
    if (!listed) {
        result.status = listed.status();
        return result;
    }
    const TreeListing& folderListing = *listed;
    const TreeListing archiveListing = entriesBelow(archive.entries, archiveFolder);
    // An unmatched folder is reported once, not each entry below it, as compareTrees does.
    const auto belowUnmatchedFolder = [](const std::string& path, const TreeListing& other) {
        // A path without "/" has no parent to stand for it and is always reported. With "a" and
        // "a/b" both missing, only "a" is.
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return false;
        const auto parent = other.find(path.substr(0, slash));
        return parent == other.end() || parent->second.kind != ListedKind::Folder;
    };
    ContentDigest fileDigest;
    std::vector<std::byte> buffer(size_t(256) * 1024);
    std::vector<Difference>& differences = result.differences;
    const auto report = [&](DifferenceKind kind, const std::string& path) { differences.push_back({kind, path}); };
    auto left = folderListing.begin();
    auto right = archiveListing.begin();
    while (left != folderListing.end() || right != archiveListing.end()) {
        // Both listings have the same order, so the smaller path has no partner on the other side.
        // With a, c in the folder and a, b in the archive, a is compared, b is OnlyInCopy and c
        // MissingFromCopy. The end checks come first, as an end iterator must not be read.
        if (right == archiveListing.end() || (left != folderListing.end() && left->first < right->first)) {
            if (!belowUnmatchedFolder(left->first, archiveListing))
                report(DifferenceKind::MissingFromCopy, left->first);
            ++left;
            continue;
        }
        if (left == folderListing.end() || right->first < left->first) {
            if (!belowUnmatchedFolder(right->first, folderListing))
                report(DifferenceKind::OnlyInCopy, right->first);
            ++right;
            continue;
        }
        const std::string& path = left->first;
        const ListedEntry& onDisk = left->second;
        const ListedEntry& inArchive = right->second;
        // At most one difference is reported for a path. Kinds come first, since targets and sizes
        // mean something only between equals; size comes before content, which saves reading a
        // file whose length already differs.
        if (onDisk.kind != inArchive.kind)
            report(DifferenceKind::KindDiffers, path);
        else if (!onDisk.readable || !inArchive.readable)
            report(DifferenceKind::Unreadable, path);
        else if (onDisk.kind == ListedKind::Link && onDisk.linkTarget != inArchive.linkTarget)
            report(DifferenceKind::LinkTargetDiffers, path);
        else if (onDisk.kind == ListedKind::File && onDisk.size != inArchive.size)
            report(DifferenceKind::SizeDiffers, path);
        else if (onDisk.kind == ListedKind::File) {
            // Digests are kept under the full path in the archive, so the prefix that entriesBelow
            // cut off is put back.
            const auto stored = archive.digests.find(archiveFolder + '/' + path);
            const std::optional<std::pair<quint64, quint64>> digest =
                fileDigest.usable()
                    ? digestOfFile(platform::joinPath(folder, platform::fromNativePath(QByteArray::fromStdString(path))),
                                   fileDigest, buffer)
                    : std::nullopt;
            // A missing digest on either side counts as a difference, so a file whose content was
            // never compared does not pass as equal.
            if (!digest || stored == archive.digests.end())
                report(DifferenceKind::Unreadable, path);
            else if (*digest != stored->second)
                report(DifferenceKind::ContentDiffers, path);
        }
        ++left;
        ++right;
    }
    return result;
}

}  // namespace Transfer
