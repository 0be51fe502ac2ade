// Finding a program by name in the folders of PATH, as a shell would, for callers that start
// system programs through the process runner, which never searches.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace platform BRENVO_EXPORT {

// The path of the first executable regular file called name in the folders of $PATH, in order;
// a null text when none has one. Empty entries of PATH (which a shell would take for the current
// folder) are skipped, so a program lying in whatever folder the process happens to be in is
// never picked up. An unset PATH searches "/usr/local/bin:/usr/bin:/bin". A name holding "/" is
// not searched for: the result is null.
[[nodiscard]] QString findProgramOnPath(const QString& name);

}  // namespace platform
