// What the interpreter's fuzz target knows of its stand-in commands.
#pragma once

#include <QString>

namespace fuzzing {

// The stand-in "do shell script" gives this text followed by the command line.
inline const QString standInShellOutput = QStringLiteral("stand-in shell: ");

}  // namespace fuzzing
