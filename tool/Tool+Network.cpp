// The address entries of the Ethernet-type interfaces and the address texts derived from them.
#include "tool/Tool+Network.h"

#include "platform/system/NetworkInterfaces.h"

#include <cstdio>

namespace Tool BRENVO_EXPORT {

// Formats each Ethernet interface's hardware address as text in a one-entry map, keeping the order
// of the platform's list. getMACAddress takes the first entry of that list, and
// getMacAddressUpperStr reworks its result. A missing list is nullopt here but an empty text in
// the other two.
std::optional<QList<QVariantMap>> getMACAddressArray()
{
    const auto interfaces = platform::ethernetInterfaces();
    if (!interfaces)
        return std::nullopt;
    QList<QVariantMap> entries;
    entries.reserve(static_cast<qsizetype>(interfaces->size()));
    for (const platform::EthernetInterface& interface : *interfaces) {
        const auto& bytes = interface.hardwareAddress;
        // Six pairs of digits, five colons and the closing zero: 12 + 5 + 1 = 18.
        char text[18];
        std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3],
                      bytes[4], bytes[5]);
        entries.append(QVariantMap{{QStringLiteral("IOMACAddress"), QString::fromLatin1(text)}});
    }
    return entries;
}

QString getMACAddress()
{
    const auto entries = getMACAddressArray();
    if (!entries || entries->isEmpty())
        return QStringLiteral("");
    const QVariant address = entries->first().value(QStringLiteral("IOMACAddress"));
    return address.isValid() ? address.toString() : QStringLiteral("");
}

QString getMacAddressUpperStr()
{
    const QString address = getMACAddress();
    if (address.isEmpty())
        return QStringLiteral("");  // toUpper() of an empty text is null
    // Joining with an empty separator drops the colons: "02:1a:ff:00:10:0b" becomes
    // "021AFF00100B".
    return address.toUpper().split(u':').join(QString());
}

}  // namespace Tool
