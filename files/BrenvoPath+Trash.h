// Moving a subject path to the Trash.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace BrenvoPath BRENVO_EXPORT {

// Moves the item to the Trash with a three-line script to the "Finder", the subject escaped in
// it, run by the library's interpreter: on the home file system into $XDG_DATA_HOME/Trash, on
// another into that file system's own ".Trash-UID", with a ".trashinfo" naming the original
// path. True when the script ran without an error. False, with the item left where it is, for a
// relative subject, a missing item, an item already inside a Trash and one whose file system has
// no writable Trash (read-only, or tmpfs, which GIO does not trash on). An item of a name the
// Trash holds already is kept under a new name beside it.
[[nodiscard]] bool moveTrashFileOrFolder(const QString& subject);

}  // namespace BrenvoPath
