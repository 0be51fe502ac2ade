// Reading the XML form of a property list, the format programs use to hand over a dictionary.
#pragma once

#include "brenvo/Export.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace platform BRENVO_EXPORT {

// The value of an XML property list: <dict> as QVariantMap, <array> as QVariantList, <string>
// as QString, <integer> as qint64, <real> as double, <true/>/<false/> as bool, <date> (ISO 8601,
// UTC) as QDateTime, <data> (base64) as QByteArray. Nullopt when the text is not a well-formed
// property list: broken XML, an unknown element, a <dict> whose keys and values do not pair up,
// a number or date that does not read, or anything but one value inside <plist>.
[[nodiscard]] std::optional<QVariant> parsePropertyList(const QString& text);

}  // namespace platform
