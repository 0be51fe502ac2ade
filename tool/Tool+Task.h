// Running a program directly, without a shell, from a launch path, an argument list and a
// working folder.
#pragma once

#include "brenvo/Export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Tool BRENVO_EXPORT {

// In every form below:
//   - cmd is the executable's path, used literally: a leading "~" is not expanded and PATH is
//     not searched ("~/bin/x" names a folder "~" below the current folder).
//   - each element of args reaches the program as exactly one argument, unchanged (blanks,
//     quotes, "*" and "$" included); a text holding U+0000 cannot be passed and is a failure.
//   - currentPath is the working folder, with a leading "~" or "~user" expanded ("~/sub" runs in
//     the folder sub of the home folder); a null or empty currentPath runs the program in the
//     calling process's current folder. The shorter forms use "~", the home folder.
// A program that cannot be started (missing, not executable, a folder, a working folder that does
// not exist or is a file, a NUL in a text) logs the family's line, whose placeholder is cmd.

// Runs the program with the running program's standard input, output and error, waits for it,
// and gives true when it exited with status 0. A non-zero status, or an end by a signal, gives
// false without a log line; a start failure logs "taskWithCmd Exception!!! (cmd)".
bool taskWithCmd(const QString& cmd, const QStringList& args, const QString& currentPath);
// The same, with the program's standard input a pipe that receives exactly standardInput and is
// closed before the wait, so the program reads those bytes and then the end of the file.
bool taskWithCmd(const QString& cmd, const QStringList& args, const QString& currentPath, const QByteArray& standardInput);
bool taskWithCmd(const QString& cmd, const QStringList& args);  // currentPath "~"
bool taskWithCmd(const QString& cmd);                           // no arguments, currentPath "~"

// Runs the program and gives everything it wrote to its standard output, read to the end (until
// every process holding that pipe has closed it), decoded as UTF-8: "" when it wrote nothing,
// null when the bytes are not valid UTF-8. Standard input and standard error stay the running
// program's own. The exit status is never read: a program that prints and exits with status 1
// still gives what it printed. A start failure logs "outputStrTaskWithCmd Exception!!! (cmd)" and
// gives null.
QString outputTaskWithCmd(const QString& cmd, const QStringList& args, const QString& currentPath);
QString outputTaskWithCmd(const QString& cmd, const QStringList& args);  // currentPath "~"
QString outputTaskWithCmd(const QString& cmd);                           // no arguments, "~"

}  // namespace Tool
