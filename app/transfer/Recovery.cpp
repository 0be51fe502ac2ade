// Finishing or undoing interrupted imports at start-up.
#include "Recovery.h"

#include "ImportStaging.h"
#include "Journal.h"
#include "RunGuard.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"

#include <QSet>

namespace Transfer {

void recoverInterruptedRuns(const HostFolders& host, Conversation& conversation)
{
    const RunGuard guard(host);
    if (!guard.held())
        return;

    QStringList leftBehind;
    QSet<QString> journaled;
    const QString journal = journalPath(host);
    const std::optional<QList<JournalEntry>> committed = readJournal(journal);
    if (committed && committed->isEmpty()) {
        // The switch had begun, yet which work folders it was taking is unknown: undoing them
        // would mix the host entries with half an import, so everything stays as it is.
        platform::log(QStringLiteral("recovery: cannot read the journal %1; nothing is finished or undone").arg(journal));
        conversation.inform(QStringLiteral("前回中断された取り込みの後片付けができませんでした"),
                            QStringLiteral("「%1」が残っています").arg(journal));
        return;
    }
    if (committed) {
        for (const JournalEntry& entry : *committed) {
            if (platform::itemKindNoFollow(entry.workFolder) != platform::ItemKind::Folder)
                continue;  // finished and removed before the run was interrupted
            journaled.insert(entry.workFolder);
            ImportStaging staging(entry.hostFolder, entry.workFolder);
            const platform::Status switched = staging.switchIn();
            const platform::Status removed = switched ? staging.removeWorkFolder() : switched;
            if (!removed) {
                platform::log(QStringLiteral("recovery: could not finish %1: %2").arg(entry.workFolder, removed.message));
                leftBehind.append(entry.workFolder);
            }
        }
        // Kept until every journaled folder is done, so that the next start goes on finishing.
        if (leftBehind.isEmpty() && !removeJournal(journal))
            leftBehind.append(journal);
    }

    bool undone = false;
    for (const QString& hostFolder : {host.mattes, host.presets}) {
        for (const QString& workFolder : ImportStaging::workFoldersBeside(hostFolder)) {
            if (journaled.contains(workFolder))
                continue;
            undone = true;
            ImportStaging staging(hostFolder, workFolder);
            // What cannot be put back stays in the work folder rather than being deleted with it.
            if (!staging.moveKeptEntriesBack() || !staging.removeWorkFolder())
                leftBehind.append(workFolder);
        }
        for (const QString& keptFolder : ImportStaging::legacyKeptFoldersBeside(hostFolder)) {
            undone = true;
            if (!ImportStaging::restoreLegacyKeptFolder(hostFolder, keptFolder))
                leftBehind.append(keptFolder);
        }
    }

    if (!leftBehind.isEmpty())
        conversation.inform(QStringLiteral("前回中断された取り込みの後片付けができませんでした"),
                            QStringLiteral("「%1」が残っています").arg(leftBehind.join(QStringLiteral("」「"))));
    else if (committed)
        conversation.inform(QStringLiteral("前回中断された取り込みを完了しました"), QString());
    else if (undone)
        conversation.inform(QStringLiteral("前回中断された取り込みを取り消しました"),
                            QStringLiteral("マスク・プリセットは取り込み前の状態に戻っています"));
}

}  // namespace Transfer
