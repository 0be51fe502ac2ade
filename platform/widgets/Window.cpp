// Window titles, frames and button enabling over Qt Widgets.
#include "platform/widgets/Window.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace platform BRENVO_EXPORT {
namespace {

// The application object's property that holds the main window, weakly.
constexpr const char* kMainWindowProperty = "brenvo.mainWindow";

// Both conversions between y-up and Qt's y-down coordinates take this same height, so a frame read
// and then set again lands where it was. It is the full screen height, panels included, and 0
// without a screen.
double primaryScreenHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0.0;
}

}  // namespace

QString windowTitle(const QWidget* window)
{
    return window ? window->windowTitle() : QString();
}

void setWindowTitle(QWidget* window, const QString& title)
{
    if (window)
        window->setWindowTitle(title);
}

void setButtonEnabled(QAbstractButton* button, bool enabled)
{
    if (button)
        button->setEnabled(enabled);
}

Frame windowFrame(const QWidget* window)
{
    if (!window)
        return Frame{};
    const QRect geometry = window->frameGeometry();
    return toYUp({double(geometry.x()), double(geometry.y()), double(geometry.width()), double(geometry.height())},
                 primaryScreenHeight());
}

void setWindowFrameOrigin(QWidget* window, double x, double y)
{
    if (!window)
        return;
    // The height is needed because the caller gives the lower-left corner, while move() takes the
    // upper-left one of the frame.
    const Frame current = windowFrame(window);
    const Frame yDown = toYDown({x, y, current.width, current.height}, primaryScreenHeight());
    // The casts cut toward zero: 10.7 becomes 10 and -10.7 becomes -10.
    window->move(int(yDown.x), int(yDown.y));
}

void setMainWindow(QWidget* window)
{
    // Without an application object the call is dropped, not remembered for later.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->setProperty(kMainWindowProperty, QVariant::fromValue(QPointer<QWidget>(window)));
}

QWidget* mainWindow()
{
    const QCoreApplication* application = QCoreApplication::instance();
    // A property never set converts to a null QPointer, the same answer as for a destroyed window.
    return application ? application->property(kMainWindowProperty).value<QPointer<QWidget>>().data() : nullptr;
}

}  // namespace platform
