// The ungrouped Tool operations: byte counts and integers as display text, and reading a URL.
#include "tool/Tool.h"

#include "platform/system/CLocale.h"
#include "platform/system/EmptyText.h"
#include "platform/system/TextDecoding.h"
#include "platform/system/UrlReading.h"

#include <cmath>
#include <limits>

namespace Tool BRENVO_EXPORT {
namespace {

// value with the given number of decimals, then a blank and the unit. The C library does the
// rounding, so ties go to the even digit of the exact binary value, as any printf would write it;
// its C locale keeps the decimal point a "." under a user's locale that writes a comma.
QString formatWithUnit(double value, int decimals, const char* unit)
{
    // glibc writes "-nan" for a not-a-number whose sign bit is set.
    if (std::isnan(value))
        value = std::numeric_limits<double>::quiet_NaN();
    const QString digits = platform::formatFixedPoint(value, decimals);
    if (digits.isNull())
        return platform::emptyText();
    return digits + u' ' + QLatin1String(unit);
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

QString readHttp(const QString& url)
{
    const std::optional<QByteArray> body = platform::readWholeUrl(url);
    if (!body)
        return {};
    return platform::decodeUtf8(*body);
}

}  // namespace Tool
