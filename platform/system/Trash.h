// Moving an item to the user's Trash, the freedesktop.org way.
#pragma once

#include "brenvo/Export.h"

#include "platform/system/Status.h"

#include <QString>

namespace platform BRENVO_EXPORT {

// Moves the item at path (a final symbolic link itself, not its target) into the Trash, with a
// ".trashinfo" entry that records where it came from, through GIO. An item on the home folder's
// file system goes to $XDG_DATA_HOME/Trash (~/.local/share/Trash); one on another file system to
// that file system's own ".Trash-UID" folder, since the Trash never copies an item across file
// systems. A name already in the Trash gets a new one there, so nothing in it is replaced.
// Fails, and leaves the item where it is, when it is missing, when it lies inside a Trash folder
// already (trashing it again would orphan its first entry), and when its file system has no
// Trash that can be written (read-only, or one GIO takes for a system mount, such as tmpfs).
// GIO (libgio-2.0.so.0) is opened at the first move, not linked; where it cannot be used, every
// move fails with ELIBACC and a message that names it and the loader's reason, logged once.
[[nodiscard]] Status moveToTrash(const QString& path);

}  // namespace platform
