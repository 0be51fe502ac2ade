// Creating a new folder under a name no other item has.
#pragma once

#include "brenvo/Export.h"

#include <QString>

#include <optional>

namespace platform BRENVO_EXPORT {

// Creates a new folder, readable and writable by its owner only, whose path is prefix followed by
// six random characters: "/a/.kept-" gives "/a/.kept-Xq3zT1". The path of the new folder, or null
// when it cannot be created (missing parent, no permission).
[[nodiscard]] std::optional<QString> createUniqueFolder(const QString& prefix);

// The same, but with the permissions an ordinary new folder gets (0777 less the umask), for a
// folder that becomes the user's own once it is renamed.
[[nodiscard]] std::optional<QString> createUniqueUsualFolder(const QString& prefix);

}  // namespace platform
