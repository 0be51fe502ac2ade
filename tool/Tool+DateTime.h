// The current local date and time as text, in a caller's calendar format or a fixed one.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace Tool BRENVO_EXPORT {

// The current moment in the local time zone (TZ, else the system's), formatted by the strftime
// conversion specifiers of format (%Y year, %m month, %d day, %H hour, %M minute, %S second, and
// the others strftime knows) with ASCII digits and no locale. Always a text: a null format gives
// the empty text.
[[nodiscard]] QString nowDateTimeWithFormat(const QString& format);

// The fixed formats; at 06:07:08 on 5 April 2013 they give the text in the comment.
[[nodiscard]] QString nowDateTimeAllCompress();   // "20130405060708"
[[nodiscard]] QString nowDateTimeCompress();      // "20130405_060708"
[[nodiscard]] QString nowDateTimeNomal();         // "2013/04/05 06:07:08"
[[nodiscard]] QString nowDateCompress();          // "20130405"
[[nodiscard]] QString nowTimeCompress();          // "060708"
[[nodiscard]] QString nowDateNomal();             // "2013/04/05"
[[nodiscard]] QString nowTimeNomal();             // "06:07:08"
[[nodiscard]] QString nowDateTimeSqlTimestamp();  // "TIMESTAMP '2013-04-05 06:07:08'"

}  // namespace Tool
