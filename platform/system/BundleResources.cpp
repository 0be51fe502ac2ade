// The bundle's resources, in its data folder beside the executable's installation.
#include "platform/system/BundleResources.h"

#include "platform/system/BundleIdentity.h"
#include "platform/system/ExecutableLocation.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Paths.h"

namespace platform BRENVO_EXPORT {

QStringList resourceFolders()
{
    const QString dataFolder = bundleDataFolder();
    if (dataFolder.isEmpty())
        return {};
    // BRENVO_BINDIR_TO_DATADIR is the install layout's path from the executables' folder to the
    // data folder ("../share" for the usual one).
    const QString data = folderFromExecutable(QString::fromUtf8(BRENVO_BINDIR_TO_DATADIR));
    if (data.isEmpty())
        return {};
    return {joinPath(data, dataFolder)};
}

QString resourcePath(const QString& name, const QString& type)
{
    if (name.isEmpty())
        return {};
    const QString fileName = type.isEmpty() ? name : name + u'.' + type;
    for (const QString& folder : resourceFolders()) {
        const QString candidate = joinPath(folder, fileName);
        if (itemKind(candidate) == ItemKind::File)
            return candidate;
    }
    return {};
}

}  // namespace platform
