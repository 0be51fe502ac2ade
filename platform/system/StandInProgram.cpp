// The lookup of the project's own stand-in programs.
#include "platform/system/StandInProgram.h"

#include "platform/system/ExecutableLocation.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Paths.h"

#include <QDir>

#include <cstdlib>
#include <memory>

#include <dlfcn.h>

// Defined (weakly) by a program built against the static library through the installed package:
// see brenvo/Export.h. Null otherwise.
extern "C" {
__attribute__((weak)) extern const char brenvo_recorded_program_folder[];
}

namespace platform BRENVO_EXPORT {

namespace {

// The folder of the file this code was loaded from, links resolved: the shared library's folder,
// or empty when the code is linked into the executable itself (the static library).
QString libraryFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&standInProgramFolders), &info) == 0 || info.dli_fname == nullptr)
        return {};
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(info.dli_fname, nullptr), &std::free);
    if (!resolved)
        return {};
    const QString file = fromNativePath(QByteArray(resolved.get()));
    if (file == executablePath())
        return {};
    return file.left(file.lastIndexOf(u'/'));
}

}  // namespace

QStringList standInProgramFolders()
{
    QStringList folders;
    const QByteArray fromEnvironment = qgetenv("BRENVO_LIBEXEC_DIR");
    if (!fromEnvironment.isEmpty())
        folders.append(fromNativePath(fromEnvironment));
    // BRENVO_LIBDIR_TO_LIBEXECDIR and BRENVO_BINDIR_TO_LIBEXECDIR are the install layout's paths
    // from the libraries' and from the executables' folder to the libexec folder ("../libexec" for
    // the usual one); BRENVO_INSTALLED_PROGRAM_FOLDER the programs' folder under the configured
    // prefix.
    const QString library = libraryFolder();
    if (!library.isEmpty())
        folders.append(joinPath(QDir::cleanPath(joinPath(library, QString::fromUtf8(BRENVO_LIBDIR_TO_LIBEXECDIR))),
                                QStringLiteral("brenvo")));
    if (brenvo_recorded_program_folder != nullptr && brenvo_recorded_program_folder[0] != '\0')
        folders.append(QDir::cleanPath(fromNativePath(QByteArray(brenvo_recorded_program_folder))));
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
