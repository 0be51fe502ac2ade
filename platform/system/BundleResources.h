// The bundle's resources: files in the data folder the program registered with its identity
// (platform/system/BundleIdentity.h).
//
// The data folder is found from the running executable through the install layout: in
// <prefix>/share/<dataFolder> for an executable in <prefix>/bin, wherever the prefix is, and so in
// <build>/share/<dataFolder> for an executable of the build tree, which is laid out the same way.
// A program that registered no data folder has no resources.
#pragma once

#include "brenvo/Export.h"

#include <QString>
#include <QStringList>

namespace platform BRENVO_EXPORT {

// The folders searched for resources, in the order they are searched; empty without a registered
// data folder or when the executable's path cannot be read.
[[nodiscard]] QStringList resourceFolders();

// The path of the resource file "name.type" ("name" alone for an empty type), or a null text
// when no resource folder has one.
[[nodiscard]] QString resourcePath(const QString& name, const QString& type);

}  // namespace platform
