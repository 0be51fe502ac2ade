// The Tool operations, every topic that needs no window system. Tool+Alert.h (in
// Brenvo::brenvo_widgets) adds the alerts.
#pragma once

#include "brenvo/Export.h"

#include "tool/Tool+AppleScript.h"
#include "tool/Tool+DateTime.h"
#include "tool/Tool+Ftp.h"
#include "tool/Tool+Image.h"
#include "tool/Tool+Network.h"
#include "tool/Tool+Resource.h"
#include "tool/Tool+Shell.h"
#include "tool/Tool+System.h"
#include "tool/Tool+Task.h"
#include "tool/Tool+TextFile.h"

#include <QString>

namespace Tool BRENVO_EXPORT {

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

// The whole resource at url, its bytes decoded as strict UTF-8 whatever character set the server
// declares: "" for an empty body, null for bytes that are not valid UTF-8 and for any failure to
// read (see platform::readWholeUrl: a text that is not already a well-formed absolute URL, such
// as "http://host/a b" or "host/a", an unreachable host, an HTTP status of 400 or above, a
// stalled transfer). The schemes read are http, https, ftp and file. Nothing is logged but a
// libcurl that cannot be loaded, once.
[[nodiscard]] QString readHttp(const QString& url);

// Whether another process runs an executable of the same file name as the calling program (a
// second instance): counted with "ps", "grep" and "wc" through simpleShell. A process counts when
// its command line ends with "/" and the name, or when its executable, as the system resolved it,
// does; so an instance started through PATH or with arguments counts, and one whose executable
// merely ends with the same characters ("xname") does not. The name is matched literally ("a.b"
// never matches "aXb"). Lines of the process list holding "grep" are never counted. True when the
// count, the calling process included, is above 1; false when the count cannot be had.
[[nodiscard]] bool isAlreadyBootedCmdApp();

// The same with the whole executable path: a process counts when its command line ends with the
// path or its executable is exactly that path.
[[nodiscard]] bool isAlreadyBootedCmdAppFullPath();

}  // namespace Tool
