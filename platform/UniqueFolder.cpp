// Creating a new folder under a unique name with mkdtemp.
#include "platform/UniqueFolder.h"

#include "platform/Paths.h"

#include <stdlib.h>

namespace platform {

std::optional<QString> createUniqueFolder(const QString& prefix)
{
    if (!isUsablePath(prefix))
        return std::nullopt;
    QByteArray pattern = toNativePath(prefix) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::nullopt;
    return fromNativePath(pattern);
}

}  // namespace platform
