// The check that an export folder holds exactly the host data: "verify FOLDER".
#pragma once

#include "HostFolders.h"
#include "TreeComparison.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace Transfer {

// One line for each difference, the path below the host folders first named by folderName
// ("Mattes"), as the file system's bytes: "内容が違います: Mattes/Portrait/a.qlm\n".
[[nodiscard]] QByteArray differenceLines(const std::vector<Difference>& differences, const QString& folderName);

// Compares folder's Mattes and Presets with the host folders: names, kinds, sizes, contents and
// the targets of links, hidden entries included, as an export copies them. Prints each difference
// on standard output, then says whether they are equal (standard output) or not (standard error).
// Returns the command line's status: 0 equal, 1 different or unreadable, or the host folders
// missing, 2 when folder is missing or holds no Mattes and Presets folders.
[[nodiscard]] int verifyExportFolder(const QString& folder, const HostFolders& host);

}  // namespace Transfer
