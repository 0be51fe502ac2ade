// The import's journal: written just before the host folders are switched, removed once the
// switch and its cleanup are done. While it is there, an interrupted switch is finished at the
// next start rather than undone.
#pragma once

#include "HostFolders.h"

#include "platform/system/Result.h"
#include "platform/system/Status.h"

#include <QList>
#include <QString>

#include <optional>

namespace Transfer {

struct JournalEntry {
    QString hostFolder;
    QString workFolder;  // the ImportStaging whose entries move into hostFolder
};

// ".ql-mask-preset-journal" in the folder that holds the host folders.
[[nodiscard]] QString journalPath(const HostFolders& host);

// Writes the journal whole (fsync, then rename), so that it is there complete or not at all.
[[nodiscard]] platform::Status writeJournal(const QString& path, const QList<JournalEntry>& entries);

// The entries of the journal at path; nullopt when there is none. A journal that is there but
// cannot be read, or names no work folder, is a failure that says why: the switch had begun, yet
// which work folders it was taking is unknown.
[[nodiscard]] platform::Result<std::optional<QList<JournalEntry>>> readJournal(const QString& path);

[[nodiscard]] platform::Status removeJournal(const QString& path);

// Removes the temporary files that writeJournal leaves beside path when it is killed before its
// rename ("." + the journal's name + "." + six characters). Call only while holding the lock, so
// that no live run is writing one. What cannot be removed is logged.
void removeJournalTemporaries(const QString& path);

}  // namespace Transfer
