// Quoting values for the system shell, for callers that build a command line from paths or
// other texts.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace platform BRENVO_EXPORT {

// The value as one shell word that the shell takes literally, whatever it holds: it is put
// between single quotes, and each single quote in it becomes '\'' (close, escaped quote, reopen).
//   a b   -> 'a b'
//   it's  -> 'it'\''s'
//   ""    -> ''
// Blanks, ", $, `, \, *, ? and newlines need nothing more inside single quotes. A "*" meant as a
// wildcard goes outside the quoted word: quoteForShell(folder + "/") + "*".
[[nodiscard]] QString quoteForShell(const QString& value);

}  // namespace platform
