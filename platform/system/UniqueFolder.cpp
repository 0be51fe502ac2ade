// Creating a new folder under a unique name with mkdtemp.
#include "platform/system/UniqueFolder.h"

#include "platform/system/Paths.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform BRENVO_EXPORT {

std::optional<QString> createUniqueFolder(const QString& prefix)
{
    if (!isUsablePath(prefix))
        return std::nullopt;
    QByteArray pattern = toNativePath(prefix) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::nullopt;
    return fromNativePath(pattern);
}

std::optional<QString> createUniqueUsualFolder(const QString& prefix)
{
    std::optional<QString> folder = createUniqueFolder(prefix);
    if (!folder)
        return folder;
    // umask can only be read by setting it; it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::chmod(toNativePath(*folder).constData(), 0777 & ~mask) != 0) {
        ::rmdir(toNativePath(*folder).constData());
        return std::nullopt;
    }
    return folder;
}

}  // namespace platform
