// The lookup of the project's own stand-in programs.
#include "platform/StandInProgram.h"

#include "platform/ExecutableLocation.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace platform {

QStringList standInProgramFolders()
{
    QStringList folders;
    const QByteArray fromEnvironment = qgetenv("BRENVO_LIBEXEC_DIR");
    if (!fromEnvironment.isEmpty())
        folders.append(fromNativePath(fromEnvironment));
    // BRENVO_BINDIR_TO_LIBEXECDIR is the install layout's path from the executables' folder to the
    // libexec folder ("../libexec" for the usual one); BRENVO_INSTALLED_PROGRAM_FOLDER the
    // programs' folder under the configured prefix.
    const QString libexec = folderFromExecutable(QString::fromUtf8(BRENVO_BINDIR_TO_LIBEXECDIR));
    if (!libexec.isEmpty())
        folders.append(joinPath(libexec, QStringLiteral("brenvo")));
    folders.append(QString::fromUtf8(BRENVO_INSTALLED_PROGRAM_FOLDER));
    return folders;
}

QString standInProgram(const QString& name)
{
    const QStringList folders = standInProgramFolders();
    for (const QString& folder : folders) {
        const QString candidate = joinPath(folder, name);
        if (isExecutableFile(candidate))
            return candidate;
    }
    return joinPath(folders.last(), name);
}

}  // namespace platform
