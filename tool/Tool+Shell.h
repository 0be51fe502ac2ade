// Running a shell command line or a program and handing back what it printed.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace Tool BRENVO_EXPORT {

// Runs the command line with "/bin/sh -c", unchanged: callers quote the values they put into it
// (platform::quoteForShell). A null command line gives the shell "-c" alone.
// The result is the child's whole standard output as text (an empty text, not null, when it
// printed nothing), or null when
//   - its standard error decodes to one or more characters, whatever standard output holds,
//   - its standard output is not valid UTF-8, or
//   - it could not be run; then the log line "simpleShell Exception!!! (frames)" names the
//     call stack, and *err is left as it was.
// The exit status is never read: `exit 3` with nothing on standard error gives "", and a command
// that succeeds but warns on standard error gives null. Standard error that is not valid UTF-8
// counts as empty. Blocks until every process holding the child's output pipes has closed them.
// When err is given it receives the decoded standard error: "" on a clean run, null for bytes
// that are not valid UTF-8.
QString simpleShell(const QString& commandLine, QString* err);   // err may be nullptr
QString simpleShell(const QString& commandLine);

// Sends a mail with the system's "mail" program: the subject and the address each reach it as
// exactly one argument and the body, followed by one line feed, as its whole standard input,
// whatever characters they hold. A failing send (anything on the mail program's standard
// error) is logged as "simpleMail err!!!"; the caller is told nothing.
void simpleMail(const QString& body, const QString& subject, const QString& mailaddr);

// Runs the program at launchPath directly (no shell, no "~" expansion, no PATH search) in
// currentDirPath ("~" expanded; empty keeps the current folder), with argsStr split at every
// single space and nothing else: "a  b" gives "a", "", "b"; " a" gives "", "a"; "" gives no
// arguments. Null arguments count as empty. The result follows simpleShell's rules; a program or
// folder that cannot be used gives null and logs nothing.
QString simpleShellWithLauchPath(const QString& launchPath, const QString& currentDirPath, const QString& argsStr);

}  // namespace Tool
