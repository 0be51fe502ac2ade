// Loading the main window with its delegate, and the window's main routine.
#pragma once

#include "AppDelegate.h"
#include "MainWindow.h"

#include <QString>

#include <memory>

struct LoadedMainWindow {
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<AppDelegate> delegate;
};

// Loads the main window, connects it and its two buttons to a new delegate, makes it the
// application's main window (the one alerts belong to), shows it and runs the delegate's
// awakeFromNib, whose alerts come up over it. Needs a QApplication.
[[nodiscard]] LoadedMainWindow loadMainWindow();

// The name a user knows the program by: its menu entry (the desktop entry, the metainfo), the
// title of its alerts, and the main window's title before the version.
inline const QString kApplicationDisplayName = QStringLiteral("QLMaskPreset");

// Makes the running QApplication the program's in the window system and in its language: the
// desktop entry's name, the window icon from the program's resources, Qt's own texts in Japanese
// and QLocale's default Japanese, so dates and numbers read the Japanese way whatever the
// system's locale. Call it once, before any window is made.
void setUpApplication();

// The program's entry point without arguments, the application's main routine: the window
// system, the main window, the event loop. Returns the exit status of the event loop.
int windowMain(int argc, char** argv);
