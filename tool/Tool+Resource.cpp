// The bundle's version and text resources.
#include "tool/Tool+Resource.h"

#include "platform/system/BundleIdentity.h"
#include "platform/system/BundleResources.h"
#include "platform/system/FileHandle.h"
#include "platform/system/TextDecoding.h"

#include <optional>

namespace Tool BRENVO_EXPORT {

QString applicationVersion()
{
    return platform::bundleVersion();
}

QString readResourceTextFile(const QString& name)
{
    const QString path = platform::resourcePath(name, QStringLiteral("txt"));
    if (path.isNull())
        return {};
    // The platform's reader, not QFile: the path may carry bytes of a folder name that are not
    // UTF-8, which only the platform layer turns back into the same bytes.
    const std::optional<QByteArray> bytes = platform::readWholeFile(path);
    if (!bytes)
        return {};
    return platform::decodeUtf8(*bytes);
}

}  // namespace Tool
