// The current local date and time in calendar formats.
#include "tool/Tool+DateTime.h"

#include "platform/system/Calendar.h"
#include "platform/system/EmptyText.h"

namespace Tool BRENVO_EXPORT {

QString nowDateTimeWithFormat(const QString& format)
{
    const QString text = platform::formatLocalTime(format, platform::currentEpochSeconds());
    // Only a clock outside the range of local time gives no text; the caller still gets one.
    return text.isNull() ? platform::emptyText() : text;
}

// The fixed formats below are operations of their own, named by their callers; their bodies are
// alike on purpose and differ only in the format they hand over.
QString nowDateTimeAllCompress()
{
    return nowDateTimeWithFormat(QStringLiteral("%Y%m%d%H%M%S"));
}

QString nowDateTimeCompress()
{
    return nowDateTimeWithFormat(QStringLiteral("%Y%m%d_%H%M%S"));
}

QString nowDateTimeNomal()
{
    return nowDateTimeWithFormat(QStringLiteral("%Y/%m/%d %H:%M:%S"));
}

QString nowDateCompress()
{
    return nowDateTimeWithFormat(QStringLiteral("%Y%m%d"));
}

QString nowTimeCompress()
{
    return nowDateTimeWithFormat(QStringLiteral("%H%M%S"));
}

QString nowDateNomal()
{
    return nowDateTimeWithFormat(QStringLiteral("%Y/%m/%d"));
}

QString nowTimeNomal()
{
    return nowDateTimeWithFormat(QStringLiteral("%H:%M:%S"));
}

QString nowDateTimeSqlTimestamp()
{
    return nowDateTimeWithFormat(QStringLiteral("TIMESTAMP '%Y-%m-%d %H:%M:%S'"));
}

}  // namespace Tool
