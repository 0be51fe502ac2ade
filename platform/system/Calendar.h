// Calendar-format texts of moments in the process's local time zone.
#pragma once

#include "brenvo/Export.h"

#include <QString>
#include <QtGlobal>

namespace platform BRENVO_EXPORT {

// The current moment in whole seconds since the epoch.
[[nodiscard]] qint64 currentEpochSeconds();

// The moment as strftime renders format for it in the local time zone, read from TZ at every
// call, and in the C locale, so digits are ASCII and names English whatever the process locale.
// Characters that are not conversion specifiers are copied. An empty or null format gives the
// empty text; a moment that has no local time gives a null text.
[[nodiscard]] QString formatLocalTime(const QString& format, qint64 epochSeconds);

}  // namespace platform
