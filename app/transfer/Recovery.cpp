// Finishing or undoing interrupted imports at start-up.
#include "Recovery.h"

#include "ImportStaging.h"
#include "Journal.h"
#include "RunGuard.h"

#include "texts/Texts.h"

#include "platform/system/FileSystem.h"
#include "platform/system/Log.h"

#include <QSet>

namespace Transfer {

// Brings the host folders back to a settled state at start-up, under their lock. The journal
// decides the direction: a run that wrote one is carried forward, while work folders without one
// are rolled back, and the forward pass has to end with nothing left behind before the undo pass
// starts. Paths that could not be dealt with gather in one list, which becomes both the text for
// the user and the content of the result. The second entry point changes nothing and only lists
// what is left, for a run that already holds the lock.
const QString kRecoveryFailedMsg = Texts::kRecoveryFailedMsg;

QString leftBehindText(const QStringList& leftBehind)
{
    return Texts::leftBehindMsg2(leftBehind);
}

namespace {

RecoveryResult failed(const QStringList& leftBehind, Conversation& conversation)
{
    conversation.inform(kRecoveryFailedMsg, leftBehindText(leftBehind));
    return {RecoveryOutcome::Failed, leftBehind};
}

}  // namespace

RecoveryResult recoverInterruptedRuns(const HostFolders& host, Conversation& conversation)
{
    // Lives until the function returns, so the lock covers every step below. The constructor
    // without a conversation is used because Busy has to stay silent here.
    const RunGuard guard(host);
    switch (guard.state()) {
    case platform::FolderLock::State::Held:
        break;
    case platform::FolderLock::State::Busy:
        return {RecoveryOutcome::Busy, {}};
    case platform::FolderLock::State::Failed:
        // Whether anything was interrupted cannot even be looked at; the run would meet the same.
        conversation.inform(kLockFailedMsg, lockFailedMsg2(host));
        return {RecoveryOutcome::Failed, {}};
    }

    const QString journal = journalPath(host);
    // Comes after the lock, since a live run could be in the middle of writing such a temporary.
    removeJournalTemporaries(journal);

    QStringList leftBehind;
    QSet<QString> journaled;
    const platform::Result<std::optional<QList<JournalEntry>>> read = readJournal(journal);
    if (!read) {
        // The switch had begun, yet which work folders it was taking is unknown: undoing them
        // would mix the host entries with half an import, so everything stays as it is.
        platform::log(QStringLiteral("recovery: cannot read the journal %1; nothing is finished or undone").arg(journal));
        return failed({journal}, conversation);
    }
    const std::optional<QList<JournalEntry>>& committed = *read;
    if (committed) {
        for (const JournalEntry& entry : *committed) {
            const platform::ItemKind kind = platform::itemKindNoFollow(entry.workFolder);
            if (kind == platform::ItemKind::Missing)
                continue;  // finished and removed before the run was interrupted
            journaled.insert(entry.workFolder);
            if (kind != platform::ItemKind::Folder) {
                platform::log(QStringLiteral("recovery: cannot look at %1").arg(entry.workFolder));
                leftBehind.append(entry.workFolder);
                continue;
            }
            ImportStaging staging(entry.hostFolder, entry.workFolder);
            const platform::Status switched = staging.switchIn();
            // A failed switch passes its own status on and skips the removal, because the work
            // folder may still hold staged entries that have not moved in.
            const platform::Status removed = switched ? staging.removeWorkFolder() : switched;
            if (!removed) {
                platform::log(QStringLiteral("recovery: could not finish %1: %2").arg(entry.workFolder, removed.message));
                leftBehind.append(entry.workFolder);
            }
        }
        // Kept until every journaled folder is done, so that the next start goes on finishing.
        if (!leftBehind.isEmpty())
            return failed(leftBehind, conversation);
        // If this fails, the next start finds each named folder missing, skips them all and only
        // has the removal to try again.
        if (!removeJournal(journal))
            return failed({journal}, conversation);
    }

    bool undone = false;
    for (const QString& hostFolder : {host.mattes, host.presets}) {
        const platform::Result<QStringList> workFolders = ImportStaging::workFoldersBeside(hostFolder);
        const platform::Result<QStringList> keptFolders = ImportStaging::legacyKeptFoldersBeside(hostFolder);
        // One place that cannot be listed does not end the pass: the other host folder is still
        // handled, and the result is Failed at the end.
        if (!workFolders || !keptFolders) {
            platform::log(QStringLiteral("recovery: cannot look for work folders beside %1").arg(hostFolder));
            leftBehind.append(hostFolder);
            continue;
        }
        for (const QString& workFolder : *workFolders) {
            if (journaled.contains(workFolder))
                continue;
            undone = true;
            ImportStaging staging(hostFolder, workFolder);
            // What cannot be put back stays in the work folder rather than being deleted with it.
            if (!staging.moveKeptEntriesBack() || !staging.removeWorkFolder())
                leftBehind.append(workFolder);
        }
        for (const QString& keptFolder : *keptFolders) {
            undone = true;
            if (!ImportStaging::restoreLegacyKeptFolder(hostFolder, keptFolder))
                leftBehind.append(keptFolder);
        }
    }

    if (!leftBehind.isEmpty())
        return failed(leftBehind, conversation);
    // Reached only with nothing left behind. When a journal was finished and other work folders
    // were undone in the same start, only Finished is told.
    if (committed) {
        conversation.inform(Texts::kRecoveryFinishedMsg, QString());
        return {RecoveryOutcome::Finished, {}};
    }
    if (undone) {
        conversation.inform(Texts::kRecoveryUndoneMsg, Texts::kRecoveryUndoneMsg2);
        return {RecoveryOutcome::Undone, {}};
    }
    return {RecoveryOutcome::NothingToDo, {}};
}

platform::Result<QStringList> leftoversOfInterruptedRuns(const HostFolders& host)
{
    QStringList leftovers;
    const QString journal = journalPath(host);
    const platform::Result<std::optional<QList<JournalEntry>>> read = readJournal(journal);
    // One that cannot be read may name anything.
    bool namesWork = !read;
    // A journal whose folders are all gone does not count: with two entries, both Missing,
    // namesWork stays false and a new import may write over it. An import that succeeds but cannot
    // remove its journal leaves exactly that.
    if (read && *read) {
        for (const JournalEntry& entry : **read)
            namesWork = namesWork || platform::itemKindNoFollow(entry.workFolder) != platform::ItemKind::Missing;
    }
    if (namesWork)
        leftovers.append(journal);
    for (const QString& hostFolder : {host.mattes, host.presets}) {
        const platform::Result<QStringList> workFolders = ImportStaging::workFoldersBeside(hostFolder);
        // A failed listing is returned as a failure, not as a shorter list that could pass for
        // nothing left; the check in Transfer.cpp refuses the run on it.
        if (!workFolders)
            return workFolders.status();
        const platform::Result<QStringList> keptFolders = ImportStaging::legacyKeptFoldersBeside(hostFolder);
        if (!keptFolders)
            return keptFolders.status();
        leftovers += *workFolders;
        leftovers += *keptFolders;
    }
    return leftovers;
}

}  // namespace Transfer
