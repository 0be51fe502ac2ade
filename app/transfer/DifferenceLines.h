// The differences a tree comparison found, as the lines a person reads: the command line's
// verify prints them, a run with a check of its copy logs them.
#pragma once

#include "TreeComparison.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace Transfer {

// One line for each difference, the path below the host folders first named by folderName
// ("Mattes"), as the file system's bytes: "内容が違います: Mattes/Portrait/a.qlm\n".
[[nodiscard]] QByteArray differenceLines(const std::vector<Difference>& differences, const QString& folderName);

// Logs a comparison of a copy with what it was made from, one "verify: " line for each difference
// (named as differenceLines names them) or one for a comparison that could not be made; how many
// differences it counts, a comparison that could not be made being one.
size_t logDifferences(const TreeComparison& comparison, const QString& folderName);

}  // namespace Transfer
