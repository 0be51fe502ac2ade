// Moving what a staged folder holds into a destination folder, the way `unzip -o` lays it down:
// a file of the same name replaced, a folder of the same name merged.
#pragma once

#include "brenvo/Export.h"

#include "platform/system/Status.h"

#include <QString>

namespace platform BRENVO_EXPORT {

// Moves every entry of staged into destination, both on one file system. Everything is checked
// before anything moves, and nothing moves when
//   - a staged folder meets a file, a symbolic link or any other non-folder in the destination
//     (links in the destination are never followed), or
//   - a staged file or link meets a folder, or
//   - an entry of the destination cannot be looked at (a folder there that may not be searched).
// A file, link or other item of the same name is replaced: it is first moved into asideFolder,
// which must exist on the same file system and be empty; the caller removes it afterwards. When
// a move fails midway, the moves already made are undone in reverse order, so the destination is
// left as it was. On success staged keeps only its emptied folders.
[[nodiscard]] Status mergeFolderInto(const QString& staged, const QString& destination, const QString& asideFolder);

}  // namespace platform
