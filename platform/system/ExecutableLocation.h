// Where the running executable lies, and the folders of its installation found from there.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace platform BRENVO_EXPORT {

// The running executable's path as the system resolved it at start-up (/proc/self/exe): absolute,
// links followed. Empty when it cannot be read.
[[nodiscard]] QString executablePath();

// The folder that holds the running executable: executablePath() without its last component.
// Empty when the executable's path cannot be read.
[[nodiscard]] QString executableFolder();

// The folder at relativePath from the executable's folder ("../share" gives <prefix>/share for an
// executable in <prefix>/bin), not resolved further. Empty when the executable's path cannot be
// read.
[[nodiscard]] QString folderFromExecutable(const QString& relativePath);

}  // namespace platform
