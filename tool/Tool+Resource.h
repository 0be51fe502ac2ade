// The application bundle's version and text resources.
#pragma once

#include <QString>

namespace Tool {

// The bundle's version text; null when the bundle has none.
[[nodiscard]] QString applicationVersion();

// The whole content of the bundle's text resource "name.txt", decoded as UTF-8 and otherwise
// unchanged (a final line feed stays). Null when there is no such resource, it cannot be read,
// or its bytes are not valid UTF-8.
[[nodiscard]] QString readResourceTextFile(const QString& name);

}  // namespace Tool
