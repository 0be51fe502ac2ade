// The entry point of ql-mask-preset: the window without arguments, the command line with them.
#include "CommandLine.h"
#include "ConsoleOutput.h"
#include "texts/Texts.h"
#include "window/LaunchModule.h"

#include "platform/system/BundleIdentity.h"

#include <cstdlib>

#if !defined(QL_MASK_PRESET_WINDOW_LINKED)
#include "platform/system/ExecutableLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#endif

namespace {

bool environmentVariableIsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

#if defined(QL_MASK_PRESET_WINDOW_LINKED)

int openWindow(int argc, char** argv)
{
    return windowMain(argc, argv);
}

#else

void tellWindowCannotOpen(const QString& reason)
{
    CommandLine::writeText(stderr, Texts::windowModuleUnloadableText(reason));
}

// Loads the window module from beside the program's libraries, found from the executable's own
// folder as the build and the install lay it out, and runs its windowMain. The module stays
// loaded until the process ends. A module that is missing, cannot be loaded (every symbol is
// bound here, so a broken one fails now rather than in the middle of a run) or has no entry point
// is told on standard error, with status 1.
int openWindow(int argc, char** argv)
{
    const QString path =
        QDir::cleanPath(platform::folderFromExecutable(QStringLiteral(QL_MASK_PRESET_WINDOW_MODULE_FROM_BINDIR)));
    if (path.isEmpty()) {
        tellWindowCannotOpen(Texts::kExecutableLocationUnreadable);
        return CommandLine::kExitReportedFailure;
    }
    // The loader tells a missing file in English; that case, the likely one, is told here.
    if (!QFileInfo::exists(path)) {
        tellWindowCannotOpen(Texts::windowModuleMissing(path));
        return CommandLine::kExitReportedFailure;
    }
    void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        tellWindowCannotOpen(QString::fromLocal8Bit(::dlerror()));
        return CommandLine::kExitReportedFailure;
    }
    const auto entry = reinterpret_cast<WindowMainFunction>(::dlsym(module, kWindowMainSymbol));
    if (entry == nullptr) {
        tellWindowCannotOpen(Texts::windowEntryPointMissing(path, QString::fromLatin1(kWindowMainSymbol)));
        return CommandLine::kExitReportedFailure;
    }
    return entry(argc, argv);
}

#endif

}  // namespace

int main(int argc, char** argv)
{
    platform::registerBundleIdentity({QStringLiteral("ql-mask-preset"), QStringLiteral(QL_MASK_PRESET_VERSION),
                                      QStringLiteral("ql-mask-preset"), kApplicationDisplayName});
    if (argc > 1)
        return commandLineMain(argc, argv);
    // Without any display Qt would abort with its own message; a chosen platform (offscreen, say)
    // is left to Qt.
    if (!environmentVariableIsSet("DISPLAY") && !environmentVariableIsSet("WAYLAND_DISPLAY") &&
        !environmentVariableIsSet("QT_QPA_PLATFORM")) {
        CommandLine::writeText(stderr, Texts::kNoDisplayText);
        return CommandLine::kExitBadUsage;
    }
    return openWindow(argc, argv);
}
