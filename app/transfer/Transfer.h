// The export and import of the host folders, one implementation for the window and the command
// line: they differ only in how they ask the one question and tell the outcome.
#pragma once

#include "Conversation.h"
#include "FolderNames.h"
#include "HostFolders.h"
#include "ImportSource.h"

#include <QString>
#include <QStringList>

namespace Transfer {

// Whether the copy is compared with its source before it takes its place.
enum class CopyCheck { None, CompareWithSource };

// The first of "QLMaskPresetData", "QLMaskPresetData-2", "QLMaskPresetData-3", ... in destination
// that names no item at all (a file, a folder, a link, even one that leads nowhere). The number
// always goes onto the base name: with "-2" free and "-3" taken, "-2" is the answer.
[[nodiscard]] QString firstFreeExportFolder(const QString& destination);

// The command line of one copy, for the export (a host folder into the partial export folder) and
// the import (a source folder into its staging folder) alike: cp -r -f of the folder as a whole
// into the other one, where it arrives under its own name with everything in it, hidden entries
// included. Both paths are quoted for the shell. No "*": nothing to expand when the folder is
// empty, and no limit on how many entries it holds. -T names the copy's own path as the target
// (into + "/" + the folder's name), so cp never chooses where it lands: given "into/", a cp that
// fails to open it as a folder copies the folder's content into "into" itself, silently. -H
// follows a folder that is a link to a folder (start-up accepts a host folder that is one), so the
// copy holds its content rather than a link back into the bottle; links inside the folder are
// copied as links. cp runs in the shell's place ("exec"): the shell's own child would outlive a
// killed program, while the shell itself, and so cp, dies with it (Process.h).
[[nodiscard]] QString copyCommandLine(const QString& folder, const QString& into);

// Runs a copy's command line with /bin/sh and waits for it. True when the copy succeeded: it wrote
// nothing to standard error (the shell runner's rule), printed only UTF-8, exited with status 0
// and was not ended by a signal (a cp stopped by SIGINT writes nothing to standard error).
[[nodiscard]] bool runCopy(const QString& commandLine);

// Runs the copy of folder into `into` (copyCommandLine) and checks where it landed. True only
// when runCopy says so and `into` then holds what it held before plus the copy, a folder under
// folder's own name, and nothing else: a copy that landed anywhere else counts as failed.
[[nodiscard]] bool copyFolderInto(const QString& folder, const QString& into);

// Exports the host folders into destination (an absolute path, created with its parents when
// missing). Both copies land in a hidden partial folder there, which takes the first free export
// folder name only once both succeeded (renamed without replacing, so two exports into one folder
// never share one); the success names the folder really made. A failed export removes its partial
// folder, and partial folders left by killed exports are removed first. Refused, with nothing
// written, when destination is or lies inside a host folder, while another run holds the lock, or
// while an interrupted import has left its journal or work folders (leftoversOfInterruptedRuns).
// With CopyCheck::CompareWithSource the copy is compared with the host folders before it takes its
// name, and a difference fails the export. Cancelled before the name is taken, the partial folder
// is removed and the cancel told.
void exportInto(const QString& destination, const HostFolders& host, Conversation& conversation,
                CopyCheck check = CopyCheck::None);

// The check an import's source folder must pass first: true when it holds Mattes and Presets
// folders (links to folders count); otherwise the conversation is told that there is nothing to
// import ("インポートする情報が含まれていません"), and false.
[[nodiscard]] bool acceptImportFolder(const QString& source, Conversation& conversation);

// Imports the entries of source's Mattes and Presets folders into the host folders, after asking
// whether to delete the host folders' entries first, and tells the outcome. Both copies land in
// staging folders beside the host folders (ImportStaging) and the host folders change only once
// both succeeded: with delete-first the visible host entries are moved aside, but for the
// non-folders that staged non-folders replace in the switch (when that fails it is undone and
// told, and the import goes on without it), then the journal is written and the
// staged entries move in, and at last what was aside is deleted. A failed copy leaves the host
// folders as they were. Refused, with nothing written, when source is or lies inside a host
// folder, or holds one, while another run holds the lock, or while an interrupted import has left
// its journal or work folders. With CopyCheck::CompareWithSource the staged copies are compared
// with the source folders before anything is switched, and a difference fails the import with
// the host folders as they were. Without the delete step (or when it failed and was undone), a
// staged folder meeting a host non-folder of the same name, or a staged non-folder meeting a host
// folder, at any depth where folders merge, fails the import with the names before anything of
// the host changes. Cancelled before the journal is
// written, whatever was kept aside goes back and the staging is removed; from the journal on the
// import goes to its end.
void importFrom(const QString& source, const HostFolders& host, Conversation& conversation,
                CopyCheck check = CopyCheck::None);

// The import of importFrom from any source whose checks have passed: the question, the lock, the
// staging filled by source, the comparison with CopyCheck::CompareWithSource, the delete step, the
// check of kinds, the journal, the switch and the cleaning up, each as importFrom describes it.
void importWith(ImportSource& source, const HostFolders& host, Conversation& conversation, CopyCheck check);

// True when path is a host folder or lies inside one (links resolved as far as path exists).
[[nodiscard]] bool liesInHostFolder(const QString& path, const HostFolders& host);

// Refuses (telling why) a run that would build on what an interrupted import left: true when
// refused.
[[nodiscard]] bool refusedForLeftoversOfInterruptedRuns(const HostFolders& host, Conversation& conversation);

}  // namespace Transfer
