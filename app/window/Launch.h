// Loading the main window with its delegate, and the window's main routine.
#pragma once

#include "AppDelegate.h"
#include "MainWindow.h"

#include <memory>

struct LoadedMainWindow {
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<AppDelegate> delegate;
};

// Loads the main window, connects it and its two buttons to a new delegate, makes it the
// application's main window (the one alerts belong to), shows it and runs the delegate's
// awakeFromNib, whose alerts come up over it. Needs a QApplication.
[[nodiscard]] LoadedMainWindow loadMainWindow();

// The program's entry point without arguments, the application's main routine: the window
// system, the main window, the event loop. Returns the exit status of the event loop.
int windowMain(int argc, char** argv);
