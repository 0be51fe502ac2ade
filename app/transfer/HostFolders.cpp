// The host application's data folders and their start-up check.
#include "HostFolders.h"

#include "texts/Texts.h"

#include "files/BrenvoPath.h"
#include "platform/system/Paths.h"

namespace Transfer {

// Works on path text alone, except for the presence check, which looks at the disk: the templates
// are expanded into a pair of paths, and the other two functions take that pair.
const QString kMattesPathTemplate = QStringLiteral(
    "~/Library/Application Support/QuadraLoom/Bottles/quadraloom/drive_c/users/Public/Application Data/Halvoran/App/Mattes");
const QString kPresetsPathTemplate = QStringLiteral(
    "~/Library/Application Support/QuadraLoom/Bottles/quadraloom/drive_c/users/Public/Application Data/Halvoran/App/Presets");

const QString kHostFoldersMissingMsg = Texts::kHostFoldersMissingMsg;
const QString kHostFoldersMissingMsg2 = Texts::kHostFoldersMissingMsg2;

HostFolders hostFoldersOfCurrentUser()
{
    return {platform::expandTilde(kMattesPathTemplate), platform::expandTilde(kPresetsPathTemplate)};
}

QString folderHoldingHostFolders(const HostFolders& host)
{
    const qsizetype slash = host.mattes.lastIndexOf(u'/');
    // Only the masks path counts: "/a/b/Mattes" gives "/a/b". "/Mattes" (slash at 0) and a name
    // without a slash (-1) both give "/", where left() would return nothing or the whole name.
    return slash <= 0 ? QStringLiteral("/") : host.mattes.left(slash);
}

bool hostFoldersPresent(const HostFolders& host)
{
    return BrenvoPath::isFolderPath(host.mattes) && BrenvoPath::isFolderPath(host.presets);
}

}  // namespace Transfer
