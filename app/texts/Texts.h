// Every text the application shows or prints to its user, in one place for a translator or a
// reviewer: the alerts of the export and import, the command line's messages and help, and the
// window's labels. Fixed texts are constants; a text with a part filled in at run time is a
// function of that part. The library's own texts stay with the library.
#pragma once

#include <QString>

namespace Texts {

// The export and the import: their alerts, questions and progress.

// The command line: its messages, usage errors and help.

// The window: its buttons, labels and choosers.

}  // namespace Texts
