// The words and numbers of transfer progress, for the window's progress dialog and the command
// line's progress line.
#pragma once

#include "TransferProgress.h"

#include <QString>

namespace Transfer {

// "コピー中" and so on.
[[nodiscard]] QString phaseLabel(Phase phase);

// 0 to 100, rounded down: shareDone, or all of it past the copies when there was nothing to copy.
[[nodiscard]] int percentDone(const ProgressSnapshot& snapshot);

// "残り 1:05", "残り 1:02:03", or "残り時間を計算中" before anything has landed.
[[nodiscard]] QString timeLeftText(const ProgressSnapshot& snapshot);

// The dialog's label, one fact a line: the phase, files done of all, bytes done of all, time left.
[[nodiscard]] QString progressLabel(const ProgressSnapshot& snapshot);

// The command line's one line: "コピー中  45%  1234/5000 ファイル  12.3 MB/s  残り 0:42".
[[nodiscard]] QString progressLine(const ProgressSnapshot& snapshot);

}  // namespace Transfer
