// The modal alert box: a message, an informative text, a default and an optional alternate button.
#pragma once

#include "brenvo/Export.h"

#include "platform/widgets/WindowPlacement.h"

#include <QPointer>
#include <QString>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace platform BRENVO_EXPORT {

// A modal alert with a message, an informative text shown verbatim, a default button and an
// optional alternate button, titled with the bundle's display name (platform/system/BundleIdentity.h).
//
// The alert belongs to a window: owner when one is given, else the application's main window
// (mainWindow() in Window.h), else the active window. It is that window's child, transient for it,
// so a window manager keeps it above that window rather than wherever it likes; with no window at
// all it stands on its own.
class AlertBox {
public:
    // A null alternateCaption gives an alert with the default button alone; an empty
    // informativeText gives the message alone.
    AlertBox(const QString& message, const QString& informativeText, const QString& defaultCaption,
             const QString& alternateCaption = QString(), QWidget* owner = nullptr);
    ~AlertBox();
    AlertBox(const AlertBox&) = delete;
    AlertBox& operator=(const AlertBox&) = delete;

    // The alert window's frame in y-up screen space, with the size it will be shown at.
    [[nodiscard]] Frame frame();

    // Places the alert window's lower-left corner at (x, y) in y-up screen space.
    void setFrameOrigin(double x, double y);

    // Makes the alert the key window and brings it to the front.
    void makeKeyAndOrderFront();

    // Runs the alert application-modally: 1 for the default button, 0 for the alternate one
    // (also when the alert is closed without a button, or goes with its window).
    [[nodiscard]] int runModal();

private:
    // Owned here, and also a child of its window, which would take it along if it went first.
    QPointer<QMessageBox> box_;
    QAbstractButton* defaultButton_ = nullptr;
};

}  // namespace platform
