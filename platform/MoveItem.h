// Moving one item to another path on the same file system, never replacing what is there.
#pragma once

#include "platform/Status.h"

#include <QString>

namespace platform {

// Renames the item at from (a link itself, not its target) to the path to, which must not exist.
// Fails, and leaves both paths alone, when to exists or lies on another file system: this is a
// rename, never a copy.
[[nodiscard]] Status moveItem(const QString& from, const QString& to);

}  // namespace platform
