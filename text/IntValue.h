// The integer of a property value, read the way the image operations read "pixelWidth" and
// "pixelHeight".
#pragma once

#include "text/LeadingInteger.h"

#include <QVariant>

#include <cmath>
#include <limits>

namespace BrenvoText {

// A double's integer part toward zero, clamped to the int range, not-a-number giving 0: a plain
// conversion of a value outside the range is undefined.
[[nodiscard]] inline int truncatedToInt(double number)
{
    if (std::isnan(number))
        return 0;
    if (number >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (number <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(number);
}

// A number's integer part (toward zero, clamped to the int range, not-a-number giving 0), a
// text's leading integer ("640px" gives 640), true as 1; 0 for anything else.
[[nodiscard]] inline int intValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return leadingInteger(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return truncatedToInt(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        if (value.typeId() == QMetaType::ULongLong && value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        const qint64 number = value.toLongLong();
        if (number > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
        if (number < std::numeric_limits<int>::min())
            return std::numeric_limits<int>::min();
        return static_cast<int>(number);
    }
    default:
        return 0;
    }
}

}  // namespace BrenvoText
