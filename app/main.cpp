// The entry point of ql-mask-preset: the window without arguments, the command line with them.
#include "CommandLine.h"
#include "window/Launch.h"

#include "platform/BundleIdentity.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv)
{
    platform::registerBundleIdentity(
        {QStringLiteral("ql-mask-preset"), QStringLiteral(QL_MASK_PRESET_VERSION), QStringLiteral("ql-mask-preset"),
         kApplicationDisplayName});
    if (argc > 1)
        return commandLineMain(argc, argv);
    // Without any display Qt would abort with its own message; a chosen platform (offscreen, say)
    // is left to Qt.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("QT_QPA_PLATFORM")) {
        std::fputs("ql-mask-preset: ディスプレイがないため、ウィンドウを開けません\n"
                   "デスクトップのセッションから起動するか、コマンドを指定してください"
                   "（ql-mask-preset --help）\n",
                   stderr);
        return CommandLine::kExitBadUsage;
    }
    return windowMain(argc, argv);
}
