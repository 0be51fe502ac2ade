// The command-line front end for scripted backups: export and import without a window.
#pragma once

#include "ExitStatus.h"

// The program's entry point when it is given arguments, as windowMain (window/LaunchModule.h) is
// without them. Runs "export DEST" or "import SRC [--delete-first]" (either with --verify),
// "import SRC --dry-run" or "verify FOLDER", or answers --help or --version, from the process's
// arguments (argv[0] first; CommandLineArguments.h reads the rest). A bad command line is told in
// one line and a pointer to --help. Makes the window's start-up check, runs the window's steps and
// prints each message and its informative text, success on standard output and failure on standard
// error. Without --delete-first the import deletes nothing. While the copies run, a progress line
// is rewritten on standard error when that is a terminal (not with --quiet), and Ctrl-C cancels
// the run as the window's Cancel does, saying so on a line of its own first. Needs no display: it
// creates a QCoreApplication, never a window-system one. Returns one of the exit statuses of
// ExitStatus.h; a run that reported any failure, including a failed delete before a good copy,
// returns kExitReportedFailure, a cancelled one kExitCancelled.
[[nodiscard]] int commandLineMain(int argc, char** argv);
