// Image properties, read by the project's image tool (the program "sips", found with
// platform::standInProgram), started directly with "-g", "allxml" and the subject unchanged: no
// "~" expansion and no shell, so blanks, quotes and a leading "-" reach it as they are. The tool's
// standard error is the running program's own.
#pragma once

#include "brenvo/Export.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace BrenvoPath BRENVO_EXPORT {

// Every property the tool reports, typed as its property list says ("pixelWidth" and
// "pixelHeight" as qint64, "dpiWidth" as double, "hasAlpha" as bool, "format" as QString, ...).
// Null for a null subject (the tool is not run), when the tool exits with a status other than 0
// (a missing file, one that is no image) or prints bytes that are not UTF-8; these log nothing.
// A tool that cannot be started, or output that is not a property list with a dictionary at its
// top, logs "imageFilePropertys Exception!!!" and gives null.
[[nodiscard]] std::optional<QVariantMap> imageFilePropertys(const QString& subject);

// The smaller of "pixelHeight" and "pixelWidth" (each read as an int: a number's integer part,
// a text's leading integer); 0 when the properties are null or either key is missing. The
// values' signs are not checked.
[[nodiscard]] int narrowWidthOfImageFile(const QString& subject);

}  // namespace BrenvoPath
