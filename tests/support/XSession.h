// A real X server with a window manager for the tests that need one: Xvfb on a display it picks
// itself, openbox on it, and the X tools that look at its windows and type on its keyboard.
#pragma once

#include "support/ProgramRun.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

class XSession {
public:
    // The programs this needs that are not on PATH (Xvfb, openbox, xdotool, xprop); empty when all
    // are there.
    [[nodiscard]] static QStringList missingPrograms();

    // Starts Xvfb on a free display (-displayfd) and openbox on it, and waits until the window
    // manager has taken over; outputFolder holds their outputs. started() tells whether it worked.
    explicit XSession(const QString& outputFolder);
    // Stops openbox, then the X server.
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    [[nodiscard]] bool started() const { return failure_.isEmpty(); }
    // Why the session did not start.
    [[nodiscard]] QString failure() const { return failure_; }
    // ":N", for DISPLAY.
    [[nodiscard]] QByteArray display() const { return display_; }

    struct Window {
        QString id;            // "0x400006"
        QString name;          // _NET_WM_NAME, the title
        QString transientFor;  // WM_TRANSIENT_FOR's window, empty for none
        bool modal = false;    // _NET_WM_STATE holds _NET_WM_STATE_MODAL
    };
    // The windows the window manager manages, bottom to top as it stacks them
    // (_NET_CLIENT_LIST_STACKING). A window that goes while it is read is left out.
    [[nodiscard]] QList<Window> clientWindows() const;
    // The window that has the keyboard (_NET_ACTIVE_WINDOW), empty for none.
    [[nodiscard]] QString activeWindow() const;

    // Presses keys through the X server's XTest extension, to the window that has the keyboard
    // ("Return", "Escape", "Tab", "space").
    void key(const QString& keys) const;
    // Types text, key by key, the same way.
    void type(const QString& text) const;

private:
    [[nodiscard]] QString run(const QString& program, const QStringList& arguments) const;

    QString failure_;
    QByteArray display_;
    std::unique_ptr<ProgramRun> server_;
    std::unique_ptr<ProgramRun> windowManager_;
};

// A readable line of windows, for failure messages: "0x400006 "title" [transient 0x.., modal]; ...".
[[nodiscard]] QString describe(const QList<XSession::Window>& windows);

}  // namespace testsupport
