// The command-line front end for scripted backups: export and import without a window.
#pragma once

namespace Transfer {

// The exit statuses of the command line.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitReportedFailure = 1;
inline constexpr int kExitBadUsage = 2;

// Runs "export DEST" or "import SRC [--delete-first]", or answers --help or --version, from the
// process's arguments (argv[0] first). Makes the window's start-up check, runs the window's steps
// and prints each message and its informative text, success on standard output and failure on
// standard error. Without --delete-first the import deletes nothing. Needs no display: it creates
// a QCoreApplication, never a window-system one. Returns one of the exit statuses above; a run
// that reported any failure, including a failed delete before a good copy, returns
// kExitReportedFailure.
[[nodiscard]] int commandLineMain(int argc, char** argv);

}  // namespace Transfer
