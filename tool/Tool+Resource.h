// The bundle's version and text resources, as the program registered them
// (platform::registerBundleIdentity in platform/system/BundleIdentity.h).
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace Tool BRENVO_EXPORT {

// The bundle's version text: the version the program registered, or without a registration the
// one it set in Qt (QCoreApplication::applicationVersion()); null when there is none.
[[nodiscard]] QString applicationVersion();

// The whole content of the bundle's text resource "name.txt" in the registered data folder,
// decoded as UTF-8 and otherwise unchanged (a final line feed stays). Null when there is no such
// resource (always, for a program that registered no data folder), it cannot be read, or its
// bytes are not valid UTF-8.
[[nodiscard]] QString readResourceTextFile(const QString& name);

}  // namespace Tool
