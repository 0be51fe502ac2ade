// The application bundle: its version, its text resources and its localised texts.
//
// Resources live in the data folder of the installation (<prefix>/share/ql-mask-preset) and, in
// the build tree, in a "resources" folder beside the running executable; the folder beside the
// executable wins, so a build always finds its own files first.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The bundle's version text, fixed when the project is built.
[[nodiscard]] QString bundleVersion();

// The folder that holds the running executable, from /proc/self/exe.
[[nodiscard]] QString executableFolder();

// The folders searched for resources, in the order they are searched.
[[nodiscard]] QStringList resourceFolders();

// The path of the resource file "name.type", or a null text when no resource folder has one.
[[nodiscard]] QString resourcePath(const QString& name, const QString& type);

// The localised text for key in the given table (empty for the default table). Without an
// entry the result is value, or the key itself when value is empty.
[[nodiscard]] QString localizedString(const QString& key, const QString& value = {}, const QString& table = {});

}  // namespace platform
