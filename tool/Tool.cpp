// The ungrouped Tool operations: byte counts and integers as display text.
#include "tool/Tool.h"

#include "platform/TextDecoding.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Tool {
namespace {

// value with the given number of decimals, then a blank and the unit. The C library does the
// rounding, so ties go to the even digit of the exact binary value, as any printf would write it.
QString formatWithUnit(double value, int decimals, const char* unit)
{
    // glibc writes "-nan" for a not-a-number whose sign bit is set.
    if (std::isnan(value))
        value = std::numeric_limits<double>::quiet_NaN();
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    if (length < 0)
        return platform::emptyText();
    QByteArray digits(length, '\0');
    std::snprintf(digits.data(), static_cast<size_t>(length) + 1, "%.*f", decimals, value);
    return QString::fromLatin1(digits) + u' ' + QLatin1String(unit);
}

}  // namespace

QString autoDataByteStringWithByte(double byteCount)
{
    if (byteCount < 10000)
        return formatWithUnit(byteCount, 0, "byte");
    if (byteCount < 100000)
        return formatWithUnit(byteCount / 1000, 1, "KB");
    if (byteCount < 1000000)
        return formatWithUnit(byteCount / 1000, 0, "KB");
    if (byteCount < 100000000)
        return formatWithUnit(byteCount / 1000000, 1, "MB");
    if (byteCount < 1000000000)
        return formatWithUnit(byteCount / 1000000, 0, "MB");
    return formatWithUnit(byteCount / 1000000000, 2, "GB");
}

QString intToStr(int value)
{
    return QString::number(value);
}

}  // namespace Tool
