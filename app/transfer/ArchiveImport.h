// The import from a ZIP archive ("import ARCHIVE.zip") and what it would change ("--dry-run").
#pragma once

#include "HostFolders.h"
#include "ImportPreview.h"
#include "Transfer.h"

#include "platform/system/Status.h"

#include <QString>

namespace Transfer {

// What an archive holds for an import: where its Mattes and Presets folders lie, or why it
// cannot be imported.
struct ArchiveCheck {
    // ReaderUnusable: the archive was not read at all, since libarchive cannot be used here.
    enum class Verdict { Importable, NotAnArchive, ReaderUnusable, NoData, LinkOutside };
    Verdict verdict = Verdict::NotAnArchive;
    std::string root;     // Importable: "" or the one top folder that holds Mattes and Presets
    QString detail;       // NotAnArchive, ReaderUnusable: why it cannot be read; LinkOutside: the link and its target
    // What unpacking it lays down, counted as the progress counts landed files: the files, links
    // and other non-folders whose own names do not begin with ".", and their sizes.
    qint64 files = 0;
    quint64 bytes = 0;
};

// Reads the archive's headers only. A symbolic link whose target leaves the archive (absolute, or
// climbing above its top, or with ".." after a name) makes it LinkOutside, wherever it stands.
[[nodiscard]] ArchiveCheck checkArchive(const QString& archivePath);

// Imports the Mattes and Presets folders of a ZIP archive (at its top or inside its one top
// folder) as importFrom imports a folder's: the same question, lock, staging, delete step, check
// of kinds, journal, switch and recovery. The archive is unpacked with platform::unpackZipArchive
// into a folder inside the masks' work folder, with every refusal that has (an escaping name, a
// link leading out, an encrypted entry, a clash), and its two folders are then moved into the work
// folders; a refused archive changes nothing of the host. Refused before the question, with
// nothing written: an archive without both folders ("インポートする情報が含まれていません"), one
// holding a link that points outside it (saying so, with the link), one that cannot be read, and
// one that lies inside a host folder. With CopyCheck::CompareWithSource the staged copies are
// compared with the archive's entries before anything is switched.
void importFromArchive(const QString& archivePath, const HostFolders& host, Conversation& conversation,
                       CopyCheck check = CopyCheck::None);

// Tells a refused archive to the conversation and returns false; true for an importable one.
[[nodiscard]] bool acceptArchive(const ArchiveCheck& check, Conversation& conversation);

// The preview of importing the archive (as previewImport gives it for a folder), from a copy
// unpacked into a temporary folder that is removed afterwards; the archive must be importable.
[[nodiscard]] platform::Status previewArchiveImport(const QString& archivePath, const ArchiveCheck& check,
                                                    const HostFolders& host, DeleteStep deleteStep,
                                                    ImportPreview& preview);

// True when path names a file (following a final link) rather than a folder: the command line
// and the window take such a source for an archive.
[[nodiscard]] bool isArchiveSource(const QString& path);

}  // namespace Transfer
