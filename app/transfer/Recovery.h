// What every start does before anything else: finish or undo an import that was interrupted
// (killed, logged out, the machine stopped), so that the host folders hold the originals or the
// whole import, never a mix.
#pragma once

#include "Conversation.h"
#include "HostFolders.h"

#include "platform/system/Result.h"

#include <QStringList>

#include <optional>

namespace Transfer {

enum class RecoveryOutcome {
    NothingToDo,
    Finished,  // an import whose journal was there is complete
    Undone,    // imports interrupted before their journal are undone
    Failed,    // something could not be finished or undone, or the lock could not be taken
    Busy,      // a live run holds the lock: its folders are left alone until a later start
};

struct RecoveryResult {
    RecoveryOutcome outcome = RecoveryOutcome::NothingToDo;
    QStringList leftBehind;  // with Failed: what stays where it was left (empty for a lock failure)

    // Only a failed recovery stops the start: with Busy the run itself meets the lock and is refused.
    [[nodiscard]] bool letsTheRunGoOn() const { return outcome != RecoveryOutcome::Failed; }
};

// When no live run holds the lock: removes journal temporaries left by a killed run; an import
// whose journal is there is finished (its staged entries move in, then its work folders and the
// journal go); the work folders of an import interrupted before its journal are undone (the
// entries kept aside go back, the staging is removed); the folders in which the earlier version
// kept host entries aside are put back. Tells the user what it did, or what it left where,
// through conversation.inform; tells nothing when there was nothing to do or another run is live.
// A journal that cannot be read, a work folder that cannot be looked at or a move that fails
// leaves the rest as it is, and the result says Failed.
[[nodiscard]] RecoveryResult recoverInterruptedRuns(const HostFolders& host, Conversation& conversation);

// What interrupted runs left for a recovery to finish or undo: the journal while it names a work
// folder that is still there (or cannot be read), every work folder beside the host folders, and
// the folders the earlier version kept entries in. Fails when that cannot be told. For a run
// that holds the lock, which must not build on such leftovers (nor write its journal over one).
[[nodiscard]] platform::Result<QStringList> leftoversOfInterruptedRuns(const HostFolders& host);

// What the user is told about leftovers that a recovery could not finish or undo.
extern const QString kRecoveryFailedMsg;
[[nodiscard]] QString leftBehindText(const QStringList& leftBehind);

}  // namespace Transfer
