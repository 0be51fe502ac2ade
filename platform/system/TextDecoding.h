// Strict decoding of bytes that outside sources hand over (files, pipes, resources).
#pragma once

#include "brenvo/Export.h"

#include <QByteArray>
#include <QString>

namespace platform BRENVO_EXPORT {

// The text of bytes that are valid UTF-8, a byte-order mark kept as U+FEFF; a null text for
// bytes that are not. No bytes give an empty text, which is not null.
[[nodiscard]] QString decodeUtf8(const QByteArray& bytes);

}  // namespace platform
