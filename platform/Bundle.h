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

// The running executable's path as the system resolved it at start-up (/proc/self/exe): absolute,
// links followed. Empty when it cannot be read.
[[nodiscard]] QString executablePath();

// The folder that holds the running executable: executablePath() without its last component.
[[nodiscard]] QString executableFolder();

// The folders searched for resources, in the order they are searched.
[[nodiscard]] QStringList resourceFolders();

// The path of the resource file "name.type", or a null text when no resource folder has one.
[[nodiscard]] QString resourcePath(const QString& name, const QString& type);

// The folders searched for the project's own stand-in programs (hostinfo, the image tool), in the
// order they are searched: the folder named by BRENVO_LIBEXEC_DIR when it is set and not empty,
// then ../libexec/brenvo from the running executable's folder (the build tree, and an installed
// application wherever its prefix), then the folder configured from the install prefix.
[[nodiscard]] QStringList standInProgramFolders();

// The path of the stand-in program name: the first of standInProgramFolders() that holds an
// executable file of that name. Nothing beside the executable or on PATH is looked at, so an
// unrelated program of the same name is never run. Without a candidate the result is the last
// folder's path, so that a runner's failure names where the program was expected.
[[nodiscard]] QString standInProgram(const QString& name);

// The localised text for key in the given table (empty for the default table). Without an
// entry the result is value, or the key itself when value is empty.
[[nodiscard]] QString localizedString(const QString& key, const QString& value = {}, const QString& table = {});

}  // namespace platform
