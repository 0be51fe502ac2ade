// The empty text that is not null, for results where "nothing" and "failed" differ.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace platform BRENVO_EXPORT {

// "" rather than QString(): isEmpty() holds and isNull() does not, so a caller can tell an
// answer with nothing in it from a failure, which the library reports as a null text.
[[nodiscard]] inline QString emptyText()
{
    return QStringLiteral("");
}

}  // namespace platform
