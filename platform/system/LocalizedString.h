// Localised texts, through Qt's translation lookup.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace platform BRENVO_EXPORT {

// The localised text for key in the given table (empty for the default table). Without an
// entry the result is value, or the key itself when value is empty.
[[nodiscard]] QString localizedString(const QString& key, const QString& value = {}, const QString& table = {});

}  // namespace platform
