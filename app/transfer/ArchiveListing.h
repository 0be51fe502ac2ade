// What a ZIP archive holds, listed as a folder tree is (TreeListing) with a digest of every file's
// bytes, read straight from the archive, and its comparison with a folder on disk.
#pragma once

#include "TreeComparison.h"
#include "TreeListing.h"

#include "platform/system/Status.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Transfer {

struct ArchiveListing {
    // Paths as in the archive, "/" between components, none at either end, "." components
    // dropped; a folder that only the paths below it name is listed as a folder too.
    TreeListing entries;
    // XXH3-128 of each file's bytes, as two halves.
    std::map<std::string, std::pair<quint64, quint64>> digests;
};

// Reads the whole archive once, unpacking nothing to disk. An encrypted entry, or a file whose
// bytes cannot be read, is listed as unreadable; a hard link, or an entry that is neither a file,
// a folder nor a link, as ListedKind::Other. Fails when the file is no readable ZIP archive.
// With ArchiveContents::HeadersOnly no file's bytes are read: the sizes are those the headers
// give, and there are no digests.
enum class ArchiveContents { Everything, HeadersOnly };
[[nodiscard]] platform::Status listArchive(const QString& archivePath, ArchiveListing& listing,
                                           ArchiveContents contents = ArchiveContents::Everything);

// Where the archive holds the Mattes and Presets folders: "" when both stand at its top, the
// name of the one top-level folder that holds both when everything lies inside it; nullopt when
// neither.
[[nodiscard]] std::optional<std::string> dataRootOf(const TreeListing& entries);

// The entries below folder ("QLMaskPresetData/Mattes"), with that part of their paths cut off.
[[nodiscard]] TreeListing entriesBelow(const TreeListing& entries, const std::string& folder);

// Compares the folder on disk (the original) with the archive's entries below archiveFolder (the
// copy), as compareTrees compares two folders: names, kinds, sizes, link targets, and the bytes
// of files of one size by their digests. Fails when the folder cannot be walked.
[[nodiscard]] TreeComparison compareFolderWithArchive(const QString& folder, const ArchiveListing& archive,
                                                      const std::string& archiveFolder);

}  // namespace Transfer
