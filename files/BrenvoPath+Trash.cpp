// Moving a subject path to the Trash through the script interpreter's "Finder".
#include "files/BrenvoPath+Trash.h"

#include "files/BrenvoPath.h"
#include "platform/script/Script.h"

namespace BrenvoPath BRENVO_EXPORT {

bool moveTrashFileOrFolder(const QString& subject)
{
    if (!subject.startsWith(u'/'))
        return false;
    if (!isFolderOrFilePath(subject))
        return false;
    const QString script = QStringLiteral("tell application \"Finder\"\n") + QStringLiteral("delete POSIX file ") +
                           platform::script::quoteForScript(subject) + u'\n' + QStringLiteral("end tell\n");
    return platform::script::runScript(script).status.ok();
}

}  // namespace BrenvoPath
