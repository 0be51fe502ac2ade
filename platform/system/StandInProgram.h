// The project's own stand-in programs (hostinfo, the image tool): where the library looks for
// them, and which one it runs.
#pragma once

#include "brenvo/Export.h"

#include <QString>
#include <QStringList>

namespace platform BRENVO_EXPORT {

// The folders searched for the stand-in programs, in the order they are searched: the folder
// named by BRENVO_LIBEXEC_DIR when it is set and not empty; for the shared library, the programs'
// folder found from the library's own file through the install layout (../libexec/brenvo from
// lib/, wherever the prefix lies); for a program built against the static library through the
// installed CMake package or pkg-config file, the folder they recorded for it; the programs' folder
// found from the running executable's folder (../libexec/brenvo from bin/: the build tree, and an
// installed program wherever its prefix); last the folder configured from the install prefix.
[[nodiscard]] QStringList standInProgramFolders();

// The path of the stand-in program name: the first of standInProgramFolders() that holds an
// executable file of that name. Nothing beside the executable or on PATH is looked at, so an
// unrelated program of the same name is never run. Without a candidate the result is the last
// folder's path, so that a runner's failure names where the program was expected.
[[nodiscard]] QString standInProgram(const QString& name);

}  // namespace platform
