// Localised texts, through Qt's translation lookup.
#include "platform/system/LocalizedString.h"

#include <QCoreApplication>

namespace platform BRENVO_EXPORT {

QString localizedString(const QString& key, const QString& value, const QString& table)
{
    const QByteArray context = table.isEmpty() ? QByteArrayLiteral("Localizable") : table.toUtf8();
    const QByteArray source = key.toUtf8();
    const QString translated = QCoreApplication::translate(context.constData(), source.constData());
    // translate() hands the source text back when no translator has an entry for it.
    if (translated == key && !value.isEmpty())
        return value;
    return translated;
}

}  // namespace platform
