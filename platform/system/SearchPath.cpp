// Finding a program in the folders of PATH.
#include "platform/system/SearchPath.h"

#include "platform/system/FileSystem.h"
#include "platform/system/Paths.h"

#include <QStringList>

namespace platform BRENVO_EXPORT {

QString findProgramOnPath(const QString& name)
{
    if (!isUsablePath(name) || name.contains(u'/'))
        return {};
    const QByteArray variable = qgetenv("PATH");
    // Only an unset PATH takes the default folders: qgetenv gives a null array for that, but an
    // empty, non-null one when PATH is set to nothing.
    const QString folders =
        variable.isNull() ? QStringLiteral("/usr/local/bin:/usr/bin:/bin") : fromNativePath(variable);
    // With PATH as /a::/b the folders tried are /a, then /b.
    for (const QString& folder : folders.split(u':', Qt::SkipEmptyParts)) {
        const QString candidate = joinPath(folder, name);
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

}  // namespace platform
