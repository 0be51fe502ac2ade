// What every start does before anything else: finish or undo an import that was interrupted
// (killed, logged out, the machine stopped), so that the host folders hold the originals or the
// whole import, never a mix.
#pragma once

#include "HostFolders.h"
#include "Transfer.h"

namespace Transfer {

// When no live run holds the lock: an import whose journal is there is finished (its staged
// entries move in, then its work folders and the journal go); the work folders of an import
// interrupted before its journal are undone (the entries kept aside go back, the staging is
// removed); the folders in which the earlier version kept host entries aside are put back. Tells
// the user what it did through conversation.inform; tells nothing when there was nothing to do
// or another run is live.
void recoverInterruptedRuns(const HostFolders& host, Conversation& conversation);

}  // namespace Transfer
