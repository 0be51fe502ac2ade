// The project's own stand-in programs (hostinfo, the image tool): where the library looks for
// them, and which one it runs.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The folders searched for the stand-in programs, in the order they are searched: the folder
// named by BRENVO_LIBEXEC_DIR when it is set and not empty, then the programs' folder found from
// the running executable's folder through the install layout (../libexec/brenvo for the usual
// one: the build tree, and an installed program wherever its prefix), then the folder configured
// from the install prefix.
[[nodiscard]] QStringList standInProgramFolders();

// The path of the stand-in program name: the first of standInProgramFolders() that holds an
// executable file of that name. Nothing beside the executable or on PATH is looked at, so an
// unrelated program of the same name is never run. Without a candidate the result is the last
// folder's path, so that a runner's failure names where the program was expected.
[[nodiscard]] QString standInProgram(const QString& name);

}  // namespace platform
