// A window's title and frame, and the enabling of its buttons, over Qt Widgets. Every call takes
// a window or button that may be null and then does nothing (or gives a null title, a zero frame).
#pragma once

#include "brenvo/Export.h"

#include "platform/widgets/WindowPlacement.h"

#include <QString>

class QAbstractButton;
class QWidget;

namespace platform BRENVO_EXPORT {

// A window's title, as shown in its frame.
[[nodiscard]] QString windowTitle(const QWidget* window);
void setWindowTitle(QWidget* window, const QString& title);

// A disabled button no longer sends its action.
void setButtonEnabled(QAbstractButton* button, bool enabled);

// The frame of a window, title bar included, in y-up screen space; a null window gives an
// all-zero frame.
[[nodiscard]] Frame windowFrame(const QWidget* window);

// Moves the window so that its frame's lower-left corner lies at (x, y) in y-up screen space.
void setWindowFrameOrigin(QWidget* window, double x, double y);

// The application's main window, which alerts and dialogs given no window of their own belong to:
// they are its children, transient for it, so that a window manager keeps them above it. Set once
// by the application after loading its window; kept on the QApplication, so it lasts as long as
// that does, and read as null once the window is destroyed. Null (the default) sets none.
void setMainWindow(QWidget* window);
[[nodiscard]] QWidget* mainWindow();

}  // namespace platform
