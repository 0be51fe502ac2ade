// Where the running executable lies.
#include "platform/system/ExecutableLocation.h"

#include "platform/system/Paths.h"

#include <climits>

#include <unistd.h>

namespace platform BRENVO_EXPORT {

QString executablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a longer target off without an error, so a completely filled buffer counts as
    // failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    // The length is passed along because readlink writes no terminating NUL.
    return fromNativePath(QByteArray(buffer, static_cast<qsizetype>(length)));
}

QString executableFolder()
{
    const QString executable = executablePath();
    if (executable.isEmpty())
        return {};
    // For "/opt/app/bin/tool" the last slash is at index 12, so left(12) gives "/opt/app/bin",
    // without a trailing slash.
    return executable.left(executable.lastIndexOf(u'/'));
}

QString folderFromExecutable(const QString& relativePath)
{
    const QString folder = executableFolder();
    if (folder.isEmpty())
        return {};
    return joinPath(folder, relativePath);
}

}  // namespace platform
