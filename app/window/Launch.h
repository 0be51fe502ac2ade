// Loading the main window with its delegate, and the window's main routine.
#pragma once

#include "AppDelegate.h"
#include "MainWindow.h"

#include <memory>

struct LoadedMainWindow {
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<AppDelegate> delegate;
};

// Loads the main window, connects it and its two buttons to a new delegate and runs the
// delegate's awakeFromNib. Needs a QApplication; the window is not shown yet.
[[nodiscard]] LoadedMainWindow loadMainWindow();

// The program's entry point without arguments, the application's main routine: the window
// system, the main window, the event loop. Returns the exit status of the event loop.
int windowMain(int argc, char** argv);
