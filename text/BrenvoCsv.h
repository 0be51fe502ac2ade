// Splitting one line of comma-separated values, the subject, into its fields.
//
// A comma between a pair of double quotes belongs to its field, and the quote marks never appear
// in a field. Quote marks pair up wherever they stand, so "x\"y,z\"w,v" gives "xy,zw" and "v", and a
// doubled quote mark closes one quoted part and opens the next ("a,\"b\"\"c\",d" gives "a", "bc", "d").
// Line ends are ordinary characters. A null subject gives nullopt; any other subject gives at
// least one field.
#pragma once

#include "brenvo/Export.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace BrenvoCsv BRENVO_EXPORT {

// The fields of the subject, empty ones kept: "a,,b," gives "a", "", "b", "". An unmatched quote
// mark (which can only be the last one) is dropped, the commas after it separate fields, and the
// line "CsvStringError!! DQ-NG  --- " followed by the whole subject is logged once.
// The protected commas pass through the text "<$_work_comma_$>", which is therefore read as a
// comma where the subject itself holds it.
[[nodiscard]] std::optional<QStringList> csvStringSeparate(const QString& subject);

// csvStringSeparate with every field trimmed at both ends of tabs and Unicode space separators
// (U+0020, U+00A0, U+3000 and the rest of Zs), also those that stood inside the quote marks. Line
// ends are kept, and so are blanks inside a field: " a , \"b, c\" ,d" gives "a", "b, c", "d".
[[nodiscard]] std::optional<QStringList> csvStringSeparateAndTrim(const QString& subject);

}  // namespace BrenvoCsv
