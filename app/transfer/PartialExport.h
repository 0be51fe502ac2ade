// The hidden partial export that an export writes into before it takes its name, shared by the
// folder export (a partial folder) and the archive export (a partial ZIP file): the clean-up of
// what killed exports left, the name it takes, and its removal when the export does not finish.
#pragma once

#include "platform/system/FileSystem.h"
#include "platform/system/Result.h"

#include <QString>

namespace Transfer {

// Whether the folder that holds a newly named export is synced after the rename, so that the name
// survives a crash as the content does.
enum class FolderSync { None, AfterRename };

// What an export's partial is, and how it is named.
struct ExportShape {
    QString suffix;           // after the name and after the six random characters: "" or ".zip"
    platform::ItemKind kind;  // of the partial item: a folder or a file
    FolderSync sync;
    QString partialNoun;    // in log lines: "partial export", "partial archive"
    QString publishedNoun;  // in log lines: "export folder", "archive"
};

// "QLMaskPresetData[-N]/", a folder, not synced after its rename.
extern const ExportShape kFolderExport;
// "QLMaskPresetData[-N].zip", a file, the folder synced after its rename.
extern const ExportShape kArchiveExport;

// The hidden item an export writes into before it takes its name: "." + the export folder's name
// + "-partial-", followed by six random characters (and the suffix).
[[nodiscard]] QString partialExportPrefix(const QString& destination);

// The first of "QLMaskPresetData" + suffix, "QLMaskPresetData-2" + suffix, ... in destination
// that names no item at all (a file, a folder, a link, even one that leads nowhere).
[[nodiscard]] QString firstFreeExportName(const QString& destination, const QString& suffix);

// Removes the partials of this shape that killed exports left in destination: items of its kind
// named as partialExportPrefix and six characters and the suffix. What cannot be removed is logged.
void removePartialExports(const QString& destination, const ExportShape& shape);

// A partial export of one run, removed when it goes (logged when it cannot be) unless it took its
// name.
class PartialExport {
public:
    PartialExport(QString path, const ExportShape& shape) : path_(std::move(path)), shape_(shape) {}
    PartialExport(const PartialExport&) = delete;
    PartialExport& operator=(const PartialExport&) = delete;
    ~PartialExport();

    [[nodiscard]] const QString& path() const { return path_; }

    // Renames it, without replacing, to the first free export name in destination; another export
    // may take a name between the look and the rename, so a taken name means trying the next one.
    // The path it took (and from then on it stays), or the failure, logged.
    [[nodiscard]] platform::Result<QString> publish(const QString& destination);

private:
    QString path_;
    const ExportShape& shape_;
    bool published_ = false;
};

}  // namespace Transfer
