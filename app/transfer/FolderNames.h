// The names the transfer gives and looks for: the export folder, and the two host folders that an
// export holds and an import needs.
#pragma once

#include <QString>

namespace Transfer {

inline const QString kExportFolderName = QStringLiteral("QLMaskPresetData");
inline const QString kMattesFolderName = QStringLiteral("Mattes");
inline const QString kPresetsFolderName = QStringLiteral("Presets");

}  // namespace Transfer
