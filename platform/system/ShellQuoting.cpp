// Quoting values for the system shell.
#include "platform/system/ShellQuoting.h"

namespace platform BRENVO_EXPORT {

QString quoteForShell(const QString& value)
{
    QString quoted;
    // The 2 is for the outer quotes; each single quote inside adds three more characters, for
    // which the string grows as needed.
    quoted.reserve(value.size() + 2);
    quoted += u'\'';
    for (const QChar character : value) {
        if (character == u'\'')
            quoted += QStringLiteral("'\\''");
        else
            quoted += character;
    }
    quoted += u'\'';
    return quoted;
}

}  // namespace platform
