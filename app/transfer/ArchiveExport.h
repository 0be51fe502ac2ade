// The export into one ZIP archive: "export DEST --archive".
#pragma once

#include "HostFolders.h"
#include "Transfer.h"

#include <QString>

namespace Transfer {

// The first of "QLMaskPresetData.zip", "QLMaskPresetData-2.zip", ... in destination that names
// no item at all, numbered as firstFreeExportFolder numbers the folders.
[[nodiscard]] QString firstFreeExportArchive(const QString& destination);

// The hidden file an archive export writes before it takes its name: "." + the export folder's
// name + "-partial-" + six random characters + ".zip".
[[nodiscard]] QString partialArchivePrefix(const QString& destination);

// Exports the host folders into a new ZIP archive in destination (an absolute path, created with
// its parents when missing), as exportInto exports into a folder: the same refusals, lock and
// cancel. Its entries are "QLMaskPresetData/Mattes/..." and "QLMaskPresetData/Presets/...", every
// entry of the host folders, hidden ones included: names in UTF-8 with the UTF-8 flag, files
// compressed with Deflate, links stored as links (never followed, wherever they point), with
// modification times and permission bits. The archive is written into a hidden partial file in
// destination, put on disk (fsync) and only then renamed, without replacing, to the first free
// archive name, and the folder is synced; a failed or cancelled export removes it, and partial
// files left by killed exports are removed first. With CopyCheck::CompareWithSource the finished
// archive is read back and compared with the host folders before it takes its name.
void exportArchiveInto(const QString& destination, const HostFolders& host, Conversation& conversation,
                       CopyCheck check = CopyCheck::None);

}  // namespace Transfer
