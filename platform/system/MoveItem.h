// Moving one item to another path on the same file system, without or with replacing what is there.
#pragma once

#include "brenvo/Export.h"

#include "platform/system/Status.h"

#include <QString>

namespace platform BRENVO_EXPORT {

// Renames the item at from (a link itself, not its target) to the path to, which must not exist.
// Fails, and leaves both paths alone, when to exists or lies on another file system: this is a
// rename, never a copy.
[[nodiscard]] Status moveItem(const QString& from, const QString& to);

// Renames the item at from to the path to in one step, replacing what to names when that is not
// a folder: a reader of to sees the old item or the new one, never a part of either. A link at
// to is replaced itself, never written through. Fails when to is a folder or lies on another
// file system.
[[nodiscard]] Status replaceItem(const QString& from, const QString& to);

}  // namespace platform
