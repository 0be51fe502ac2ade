// The Tool operations, every topic that needs no window system. Tool+Alert.h (in
// Brenvo::brenvo_widgets) adds the alerts.
#pragma once

#include "tool/Tool+AppleScript.h"
#include "tool/Tool+DateTime.h"
#include "tool/Tool+Image.h"
#include "tool/Tool+Resource.h"
#include "tool/Tool+Shell.h"
#include "tool/Tool+TextFile.h"

#include <QString>

namespace Tool {

// The byte count with a decimal unit (1 KB is 1000 bytes) chosen by the first row that holds:
// below 10000 "%.0f byte", below 100000 "%.1f KB", below 1000000 "%.0f KB", below 100000000
// "%.1f MB", below 1000000000 "%.0f MB", otherwise "%.2f GB". The thresholds test the unrounded
// count, and only the formatting rounds, to nearest with ties to even on the exact double: 99999
// gives "100.0 KB", 2.5 gives "2 byte". Not-a-number and infinity fall to the last row ("nan GB",
// "inf GB"); a negative count is written in bytes ("-5 byte", "-inf byte"). The decimal point is
// "." whatever the process's locale.
[[nodiscard]] QString autoDataByteStringWithByte(double byteCount);

// The value in decimal as "%d" writes it: "-42", "-2147483648".
[[nodiscard]] QString intToStr(int value);

}  // namespace Tool
