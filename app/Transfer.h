// The export and import of the host folders, one implementation for the window and the command
// line: they differ only in how they ask the one question and tell the outcome.
#pragma once

#include "HostFolders.h"

#include <QString>

namespace Transfer {

enum class Outcome { Success, Failure };

// How a transfer talks to its user.
class Conversation {
public:
    virtual ~Conversation() = default;

    // Asks a question with two answers: true for btOk (the default), false for btNg.
    [[nodiscard]] virtual bool ask(const QString& msg, const QString& msg2, const QString& btOk, const QString& btNg) = 0;

    // Tells an outcome: msg, with msg2 below it (empty for none).
    virtual void tell(Outcome outcome, const QString& msg, const QString& msg2) = 0;
};

// The export folder's name, and the sub-folders an import needs.
extern const QString kExportFolderName;
extern const QString kMattesFolderName;
extern const QString kPresetsFolderName;

// The first of "QLMaskPresetData", "QLMaskPresetData-2", "QLMaskPresetData-3", ... in destination
// that names no item at all (a file, a folder, a link, even one that leads nowhere). The number
// always goes onto the base name: with "-2" free and "-3" taken, "-2" is the answer.
[[nodiscard]] QString firstFreeExportFolder(const QString& destination);

// cp -r -f of the host folder into the export folder, so it arrives there under its own name with
// everything in it, hidden entries included. Both paths are quoted for the shell. -H follows a
// host folder that is a link to a folder (start-up accepts one), so the export holds its content
// rather than a link back into the bottle; links inside the folder are copied as links.
[[nodiscard]] QString exportCopyCommandLine(const QString& hostFolder, const QString& exportFolder);

// cp -r -f of every entry of the source folder that the shell's "*" matches (names that do not
// begin with ".") into the host folder. Only the "*" stays outside the quoting. The host folder
// is given as -t so that cp fails when it is gone: with a plain destination operand cp would
// create it from a single source folder instead.
[[nodiscard]] QString importCopyCommandLine(const QString& sourceFolder, const QString& hostFolder);

// Exports the host folders into the first free export folder in destination (an absolute path),
// creating it and any missing parents, and tells the outcome. What was created stays when a copy
// fails.
void exportInto(const QString& destination, const HostFolders& host, Conversation& conversation);

// Imports the entries of source's Mattes and Presets folders into the host folders, after asking
// whether to delete the host folders' entries first, and tells the outcome. The entries a delete
// takes are kept aside until both copies have succeeded; when a copy fails, what it brought in is
// removed and they go back, so the host folders end as they began. When the delete itself fails,
// it is undone, told, and the copy runs without it.
void importFrom(const QString& source, const HostFolders& host, Conversation& conversation);

}  // namespace Transfer
