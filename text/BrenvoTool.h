// Tests on a subject text: decimal digits, date-time texts and their order, and containment.
//
// A date-time text is one that, with its separators "/", ".", " " (U+0020 only) and ":" removed,
// is 14 UTF-16 code units that read as year (positions 0-3), month, day, hour, minute and second
// (two each) within 1-9999, 1-12, 1-31, 0-23, 0-59 and 0-59. Each field is read the way a leading
// integer is read: blanks skipped, an optional sign, then ASCII digits up to the first other
// character, 0 when there are none. So "201304051a0000" passes (the hour reads as 1), while
// "20130231000000" passes too: months are not checked against their length. A null subject
// gives null from dateTimeStrFilter and false from every test.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace BrenvoTool BRENVO_EXPORT {

// True when the subject is not empty and holds only "0" to "9"; full-width digits, signs,
// points and blanks make it false.
[[nodiscard]] bool isDigit(const QString& subject);

// The subject without its separators "/", ".", " " and ":"; "2013-04-05" stays as it is.
[[nodiscard]] QString dateTimeStrFilter(const QString& subject);

// True when the subject is a date-time text as described above.
[[nodiscard]] bool isDateTimeStr(const QString& subject);

// True when both texts are date-time texts and other's moment lies strictly after the subject's.
[[nodiscard]] bool isOverCheckWithDateTimeStr(const QString& subject, const QString& other);

// True when text occurs in the subject, case-sensitively; an empty or null text never occurs.
[[nodiscard]] bool contains(const QString& subject, const QString& text);

}  // namespace BrenvoTool
