// Windows-safe names. Eight characters cannot stand in a Windows file or folder name, and each
// has a full-width look-alike, replaced in this order: U+0022 by U+201D (a right double quotation
// mark, not the full-width quotation mark), U+00A5 by U+FFE5, ":" by U+FF0F (a full-width solidus,
// not the full-width colon), "?" by U+FF1F, "*" by U+FF0A, "<" by U+FF1C, ">" by U+FF1E, "|" by
// U+FF5C. The separator "/", the backslash, control characters and trailing dots or blanks are
// not among them, so a converted path keeps its separators.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace BrenvoPath BRENVO_EXPORT {

// True when the subject holds at least one of the eight characters; false for a null subject.
[[nodiscard]] bool isInNGCharForWindowsPath(const QString& subject);

// The subject with each of the eight characters replaced by its look-alike: "a:b" gives "a／b".
// A null subject gives a null text.
[[nodiscard]] QString convertToWindowsPath(const QString& subject);

}  // namespace BrenvoPath
