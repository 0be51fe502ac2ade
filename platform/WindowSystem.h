// The window-system services the application and the alerts rely on, over Qt Widgets:
// window titles, button enabling, the beep, the folder chooser, and alert boxes with their
// modal run and placement.
#pragma once

#include "platform/WindowPlacement.h"

#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace platform {

[[nodiscard]] QString windowTitle(const QWidget* window);
void setWindowTitle(QWidget* window, const QString& title);

// A disabled button no longer sends its action.
void setButtonEnabled(QAbstractButton* button, bool enabled);

// Makes Qt's own texts (the file dialog's labels, standard buttons, context menus) speak the
// given language, e.g. "ja", from the translations Qt ships. False when they are not installed;
// Qt then keeps its English texts.
bool loadToolkitTranslation(const QString& language);

// Sounds the system beep once.
void beep();

// Counts the beeps sounded while it lives, so a test can tell how many there were.
class BeepCounter {
public:
    BeepCounter();
    ~BeepCounter();
    BeepCounter(const BeepCounter&) = delete;
    BeepCounter& operator=(const BeepCounter&) = delete;

    [[nodiscard]] int count() const { return count_; }

private:
    friend void beep();
    int count_ = 0;
};

// The result codes a folder chooser hands its completion handler.
inline constexpr int kChooserConfirmed = 1;
inline constexpr int kChooserCancelled = 0;

struct FolderChooserSettings {
    QString prompt;   // the caption of the confirming button
    QString message;  // the line that tells the user what to choose
};

// Shows a chooser for one folder as a free-standing window, opened at the home folder, with the
// message in its title and in a label inside it ("folderChooserMessage"), and returns at once.
// The handler runs once, on the main thread, with kChooserConfirmed and the folder the user
// confirmed (the one highlighted when the confirming button was pressed, otherwise the one
// shown), or with kChooserCancelled and a null text. The chooser's window is the QFileDialog
// named "folderChooser"; it deletes itself after the handler has run.
void chooseFolder(const FolderChooserSettings& settings,
                  std::function<void(int resultCode, const QString& folder)> completionHandler);

// A modal alert with a message, an informative text shown verbatim, a default button and an
// optional alternate button.
class AlertBox {
public:
    // A null alternateCaption gives an alert with the default button alone; an empty
    // informativeText gives the message alone.
    AlertBox(const QString& message, const QString& informativeText, const QString& defaultCaption,
             const QString& alternateCaption = QString());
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
    // (also when the alert is closed without a button).
    [[nodiscard]] int runModal();

private:
    std::unique_ptr<QMessageBox> box_;
    QAbstractButton* defaultButton_ = nullptr;
};

// The frame of a window in y-up screen space; a null window gives an all-zero frame.
[[nodiscard]] Frame windowFrame(const QWidget* window);

}  // namespace platform
