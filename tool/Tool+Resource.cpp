// The bundle's version and text resources.
#include "tool/Tool+Resource.h"

#include "platform/Bundle.h"
#include "platform/TextDecoding.h"

#include <QFile>

namespace Tool {

QString applicationVersion()
{
    return platform::bundleVersion();
}

QString readResourceTextFile(const QString& name)
{
    const QString path = platform::resourcePath(name, QStringLiteral("txt"));
    if (path.isNull())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return platform::decodeUtf8(file.readAll());
}

}  // namespace Tool
