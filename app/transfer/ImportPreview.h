// What an import would change, worked out without changing anything: "import SRC --dry-run".
#pragma once

#include "HostFolders.h"

#include "platform/system/Status.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace Transfer {

enum class DeleteStep { Skipped, Taken };

// Paths below the folder that holds both host folders, as the file system's bytes, in byte order:
// "Mattes/Portrait/a.qlm". Files, links and other items are named; a folder only when it is
// empty (with a final "/"), as what is below a folder names it otherwise. Each name the source
// holds is added, replaced, unchanged or a conflict, or lies below a conflict.
struct ImportPreview {
    std::vector<std::string> added;      // nothing of the name in the host folder yet
    std::vector<std::string> replaced;   // a host item of the name is overwritten by another
    std::vector<std::string> unchanged;  // the host item of the name is the same already
    std::vector<std::string> removed;    // only with the delete step: host items the source lacks
    // Only without the delete step: a folder meets a non-folder of the same name (a file, a link,
    // anything else), either way round, where folders merge; the import fails on any of them.
    // What lies below such a source folder is not listed as added.
    std::vector<std::string> conflicts;
};

// Whether a preview reads what the source and the host both hold to tell unchanged items from
// replaced ones. Skipped, every same-named item but a folder meeting a folder counts as replaced
// and none as unchanged, and no file is read.
enum class ContentCheck { Compare, Skip };

// Compares the visible top-level entries of source's Mattes and Presets folders, and everything
// below them, with the host folders' own (hidden top-level entries are never touched, so they
// never show). An item is unchanged when it is what the host holds already, as verify compares:
// files of one size with the same bytes, links with the same target, folders, other items of
// the same kind; a file that cannot be read on either side is replaced. Only reads. Fails when a
// folder cannot be walked; source must hold both folders.
[[nodiscard]] platform::Status previewImport(const QString& source, const HostFolders& host, DeleteStep deleteStep,
                                             ImportPreview& preview);

// The same for two folders that stand for the source's Mattes and Presets (an import's staged
// copies, say); the names are shown under "Mattes/" and "Presets/" all the same.
[[nodiscard]] platform::Status previewImportOf(const QString& mattes, const QString& presets, const HostFolders& host,
                                               DeleteStep deleteStep, ContentCheck contents, ImportPreview& preview);

enum class NameListing { First, All };

// The preview as the command line prints it: a line with each count, followed by the names (the
// first few of each, or all of them): added, replaced, removed (only when the delete step is
// taken), unchanged, and the conflicts when there are any.
[[nodiscard]] QByteArray previewText(const ImportPreview& preview, DeleteStep deleteStep, NameListing listing);

}  // namespace Transfer
