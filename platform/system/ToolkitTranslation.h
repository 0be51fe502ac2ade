// Qt's own texts in another language, from the translations Qt ships.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace platform BRENVO_EXPORT {

// Makes Qt's own texts (the file dialog's labels, standard buttons, context menus) speak the
// given language, e.g. "ja". False when the translations are not installed; Qt then keeps its
// English texts. Needs a QCoreApplication, which owns the loaded translation.
bool loadToolkitTranslation(const QString& language);

}  // namespace platform
