// Removing a large tree with several threads: what the import set aside, and its work folders.
#pragma once

#include "platform/system/Status.h"

#include <QString>

namespace Transfer {

// Removes the item at path with everything below it, as platform::removeTree does (a link is
// removed, never followed; a missing item is a success; a failure carries the errno of the first
// call that failed and the message "removeTree(<path>): <what the errno says>"), with the work
// shared among a WorkPool's threads: the files and links of a folder split among them; where a
// folder holds at least as many sub-folders as there are threads (and entries enough for the
// pool to share them), each thread takes whole sub-folders, and otherwise the sub-folders are gone
// into one after the other, their own entries shared out in turn. Once a call fails no thread
// starts on another entry; what the others had in hand is done, so more may be gone than
// platform::removeTree would have removed before it stopped.
[[nodiscard]] platform::Status removeTreeInParallel(const QString& path);

}  // namespace Transfer
