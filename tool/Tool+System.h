// What the machine is: the operating system's version text and values from the machine report.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace Tool BRENVO_EXPORT {

// The operating system's human-readable version: the PRETTY_NAME of its release file
// (/etc/os-release), a comma and a blank, then the kernel's name and release, as in
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64". Without a release file the first part
// is what Qt makes of the system instead.
[[nodiscard]] QString operatingSystemVersionString();

// True when operatingSystemVersionString() holds the four characters "10.4" anywhere, as a
// literal text: "10.10.4" holds them too. Nothing is parsed as a version number.
[[nodiscard]] bool isTigerOperatingSystem();

// Runs the project's hostinfo program (platform::standInProgram("hostinfo")) with
// outputTaskWithCmd and gives the first line of its report that begins with key, with every
// occurrence of key in it deleted; nothing else is trimmed, so blanks at the end stay. Line ends
// of every kind split lines. Never null: the empty text when the report cannot be had, when no line
// begins with key, and for an empty key, which begins no line.
//   key "Processor type: ", line "Processor type: x86_64 (AMD EPYC) " -> "x86_64 (AMD EPYC) "
[[nodiscard]] QString hostinfoResultForKey(const QString& key);

// hostinfoResultForKey("Processor type: "): the architecture and the model, "x86_64 (AMD EPYC)".
[[nodiscard]] QString processorType();

// hostinfoResultForKey("Primary memory available: "): "23.43 gigabytes".
[[nodiscard]] QString primaryMemory();

}  // namespace Tool
