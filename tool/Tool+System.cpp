// The operating system's version text and the values of the machine report.
#include "tool/Tool+System.h"

#include "platform/system/StandInProgram.h"
#include "text/BrenvoReplace.h"
#include "tool/Tool+Task.h"

#include <QStringList>
#include <QSysInfo>

namespace Tool BRENVO_EXPORT {

QString operatingSystemVersionString()
{
    // Qt reads PRETTY_NAME from the release file; the kernel's name is capitalised as uname
    // writes it ("Linux").
    QString kernel = QSysInfo::kernelType();
    if (!kernel.isEmpty())
        kernel[0] = kernel[0].toUpper();
    return QSysInfo::prettyProductName() + QStringLiteral(", ") + kernel + u' ' + QSysInfo::kernelVersion();
}

bool isTigerOperatingSystem()
{
    return operatingSystemVersionString().contains(QStringLiteral("10.4"));
}

QString hostinfoResultForKey(const QString& key)
{
    QString result = QStringLiteral("");
    const QString report = outputTaskWithCmd(platform::standInProgram(QStringLiteral("hostinfo")));
    if (report.isNull() || key.isEmpty())
        return result;
    const QStringList lines = BrenvoReplace::convertLineFeedCodeToLF(report).split(u'\n');
    for (const QString& line : lines) {
        if (line.startsWith(key)) {
            result = BrenvoReplace::deleteString(line, key);
            break;
        }
    }
    return result;
}

QString processorType()
{
    return hostinfoResultForKey(QStringLiteral("Processor type: "));
}

QString primaryMemory()
{
    return hostinfoResultForKey(QStringLiteral("Primary memory available: "));
}

}  // namespace Tool
