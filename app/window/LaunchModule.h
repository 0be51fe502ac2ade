// The window as the program loads it: a module with one entry point, opened only when the window
// is to open, so that the command line loads no window library. Nothing here needs more than Qt
// Core, so the command line's own sources may include it.
#pragma once

#include <QString>

// The name a user knows the program by: its menu entry (the desktop entry, the metainfo), the
// title of its alerts, and the main window's title before the version.
inline const QString kApplicationDisplayName = QStringLiteral("QLMaskPreset");

// The name under which the module exports windowMain, and its type, for dlsym.
inline constexpr char kWindowMainSymbol[] = "windowMain";
using WindowMainFunction = int (*)(int argc, char** argv);

extern "C" {

// The program's entry point without arguments, the application's main routine: the window
// system, the main window, the event loop. Returns the exit status of the event loop.
__attribute__((visibility("default"))) int windowMain(int argc, char** argv);
}
