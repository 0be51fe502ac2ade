// A stop at a named step of an export or import, so that a test can kill the program at exactly
// that moment instead of guessing it with sleeps.
#pragma once

namespace Transfer {

// When the environment variable QL_MASK_PRESET_STOP_AT names this step (or a list of steps
// separated by commas holds it), the program stops itself
// with SIGSTOP; the test that started it sees the stop (waitpid with WUNTRACED) and then kills it
// or lets it go on with SIGCONT; the transfer benchmark times the phases between stops this way.
// Inert whenever the variable is unset or names other steps.
//
// The steps, in the order an import meets them: "import-copied" (both copies are in the staging
// folders), "import-kept-aside" (with delete-first: after the first host entry was moved aside),
// "import-committed" (the journal is written, nothing switched yet), "import-switching" (after the
// first staged entry was moved in), "import-switched" (both folders switched, the staging not yet
// removed); an import from an archive meets the same steps, "import-copied" once the archive is
// unpacked into the staging folders. An export: "export-copied" (both copies are in the hidden
// partial folder). An export into an archive: "export-archiving" (after each entry written into
// the hidden partial file), "export-archived" (the archive complete and on disk, not yet named).
void stopForTestsAt(const char* step);

}  // namespace Transfer
