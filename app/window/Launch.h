// Loading the main window with its delegate, and making the running application the program's.
#pragma once

#include "AppDelegate.h"
#include "LaunchModule.h"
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

// Makes the running QApplication the program's in the window system and in its language: the
// desktop entry's name, the window icon from the program's resources, Qt's own texts in Japanese
// and QLocale's default Japanese, so dates and numbers read the Japanese way whatever the
// system's locale. Call it once, before any window is made.
void setUpApplication();
