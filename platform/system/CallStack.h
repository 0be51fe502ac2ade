// The calling thread's stack frames as texts, for log lines that say where a failure was caught.
#pragma once

#include "brenvo/Export.h"

#include <QString>
#include <QStringList>

namespace platform BRENVO_EXPORT {

// One text a frame, innermost first, as the C library's symbol lookup renders it (object file,
// symbol and offset where known, address). Empty when the frames cannot be read.
[[nodiscard]] QStringList callStackSymbols();

// The texts as a parenthesised list on one line, each quoted with \ and " escaped:
//   ("a", "b c")    and    () for none.
[[nodiscard]] QString listForm(const QStringList& items);

}  // namespace platform
