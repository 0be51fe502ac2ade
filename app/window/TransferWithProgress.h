// An export or import run for the window: the work on a thread of its own, and on the main thread
// its questions and alerts and a modal progress dialog with a Cancel button.
#pragma once

#include "transfer/Transfer.h"

#include <QString>

#include <functional>

class QWidget;

// The progress dialog's object name, by which tests find it.
inline constexpr const char* kTransferProgressDialogName = "transferProgress";

// Runs transfer on a worker thread with a conversation whose questions and alerts come up on the
// main thread as the transfer asks them. While the copies run, a modal progress dialog over parent,
// titled title, shows the phase, the files and bytes done of all and the time left; its Cancel
// cancels the run until the switch begins, and is disabled from then on. The dialog is closed and
// destroyed before the first alert that follows the start of the copies, and is not shown again.
// Returns once the transfer has ended and its last alert is dismissed; the main thread's events
// are handled meanwhile, so the window repaints and moves. When the application quits during the
// run, the run is cancelled (it goes to its end when the switch has begun), its questions are
// answered with their second button and its alerts go to the log; this returns once it has ended.
// Call on the main thread.
void runTransferWithProgress(QWidget* parent, const QString& title,
                             const std::function<void(Transfer::Conversation&)>& transfer);
