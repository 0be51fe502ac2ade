// "verify FOLDER": the check that an export folder holds exactly the host data.
#pragma once

#include "transfer/HostFolders.h"

#include <QString>

namespace CommandLine {

// Compares folder's Mattes and Presets with the host folders: names, kinds, sizes, contents and
// the targets of links, hidden entries included, as an export copies them. Prints each difference
// on standard output, then says whether they are equal (standard output) or not (standard error).
// Returns the command line's status: 0 equal, 1 different or unreadable, or the host folders
// missing, 2 when folder is missing or holds no Mattes and Presets folders. A file is taken for a
// ZIP archive and read once, nothing unpacked to disk; its Mattes and Presets may stand at its top
// or inside its one top folder, and it is bad usage when it is no archive or holds neither.
[[nodiscard]] int verifyExportFolder(const QString& folder, const Transfer::HostFolders& host);

}  // namespace CommandLine
