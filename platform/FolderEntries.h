// The names of the entries directly inside one folder, hidden ones included.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The names of every entry of the folder, "." and ".." left out, in the order the file system
// gives them. A final link to a folder is followed. Null when the folder cannot be opened or read
// (missing, not a folder, no permission).
[[nodiscard]] std::optional<QStringList> folderEntryNames(const QString& folder);

}  // namespace platform
