// Drives the real modal windows a test meets: message boxes and the folder chooser.
#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace testsupport {

struct SeenMessageBox {
    QString title;
    QString text;
    QString informativeText;
    QStringList buttons;      // captions in the order the box holds them
    QString defaultButton;    // caption of the default button
    QString pressed;          // caption of the button the answerer pressed
    QRect frameGeometry;      // where the box was shown, in Qt's y-down coordinates
    bool textsPlain = false;  // every label that shows a text shows it as plain text, not markup
    const QWidget* parent = nullptr;  // the window the box belongs to, null for none
    QStringList otherWindows;         // object names of the other top-level widgets alive then
};

// While it lives, answers every modal message box that comes up: the n-th box is answered by
// pressing the button whose caption is the n-th of the given captions. A box beyond the list is
// answered with its default button and counted as unexpected, so no test ever hangs on one.
class MessageBoxAnswerer : public QObject {
    Q_OBJECT

public:
    explicit MessageBoxAnswerer(QStringList captions = {});

    [[nodiscard]] const QList<SeenMessageBox>& seen() const { return seen_; }
    [[nodiscard]] int unexpected() const { return unexpected_; }

private:
    void poll();

    QStringList captions_;
    QList<SeenMessageBox> seen_;
    int unexpected_ = 0;
    QTimer timer_;
};

// The folder chooser that is open now, or null.
[[nodiscard]] QFileDialog* openFolderChooser();

// Lets the open folder chooser show `shownFolder`, highlights `highlighted` (a name inside it)
// when that is not empty, and presses the confirming button. Returns when the chooser's handler
// has run, alerts included; false when no chooser is open or it did not finish.
bool confirmFolderChooser(const QString& shownFolder, const QString& highlighted = {});

// Presses the open folder chooser's cancelling button and returns when the handler has run.
// False when no chooser is open or it did not finish.
bool cancelFolderChooser();

}  // namespace testsupport
