// Drives the real modal windows a test meets: message boxes and the folder chooser.
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace testsupport {

MessageBoxAnswerer::MessageBoxAnswerer(QStringList captions) : captions_(std::move(captions))
{
    connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::poll);
    timer_.start(10);
}

void MessageBoxAnswerer::poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    SeenMessageBox seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.informativeText = box->informativeText();
    for (QAbstractButton* button : box->buttons())
        seen.buttons.append(button->text());
    if (box->defaultButton())
        seen.defaultButton = box->defaultButton()->text();
    seen.frameGeometry = box->frameGeometry();
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    seen.textsPlain = std::all_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text().isEmpty() || label->textFormat() == Qt::PlainText;
    });
    seen.parent = box->parentWidget();
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget != box && !widget->objectName().isEmpty())
            seen.otherWindows.append(widget->objectName());

    QAbstractButton* toPress = box->defaultButton();
    if (seen_.size() < captions_.size()) {
        const QString wanted = captions_.at(seen_.size());
        toPress = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == wanted)
                toPress = button;
    } else {
        ++unexpected_;
    }
    if (!toPress) {
        ++unexpected_;
        toPress = box->buttons().value(0);
    }
    seen.pressed = toPress ? toPress->text() : QString();
    seen_.append(seen);
    if (toPress)
        toPress->click();
    else
        box->reject();
}

QFileDialog* openFolderChooser()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->objectName() == QStringLiteral("folderChooser"))
            return dialog;
    }
    return nullptr;
}

namespace {

QDialogButtonBox* buttonBoxOf(QFileDialog* dialog)
{
    return dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
}

// Presses the button from inside an event loop and returns when the chooser has finished and its
// handler has run, as for a user's press in the running application. Pressed from outside any
// event loop, the chooser's deleteLater() would be carried out by the first alert's loop, while
// the chooser is still finishing. False when the chooser did not finish within a minute.
bool pressInsideEventLoop(QFileDialog* dialog, QPushButton* button)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(dialog, &QDialog::finished, &loop, [&finished] { finished = true; });
    QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, button, &QPushButton::click);
    loop.exec();
    return finished;
}

}  // namespace

bool confirmFolderChooser(const QString& shownFolder, const QString& highlighted)
{
    QFileDialog* dialog = openFolderChooser();
    if (!dialog)
        return false;
    dialog->setDirectory(shownFolder);
    if (!highlighted.isEmpty()) {
        // Highlighting an entry is selecting it in the list; the model loads the folder in the
        // background, so wait until the entry is there.
        auto* model = dialog->findChild<QFileSystemModel*>();
        const QString entry = shownFolder + u'/' + highlighted;
        [[maybe_unused]] const bool listed = QTest::qWaitFor([&] { return model && model->index(entry).isValid(); }, 5000);
        dialog->selectFile(highlighted);
    } else {
        // An empty name field means the shown folder itself.
        if (auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nameField->clear();
    }
    QDialogButtonBox* buttons = buttonBoxOf(dialog);
    QPushButton* accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!accept || !accept->isEnabled())
        return false;
    return pressInsideEventLoop(dialog, accept);
}

bool cancelFolderChooser()
{
    QFileDialog* dialog = openFolderChooser();
    if (!dialog)
        return false;
    QDialogButtonBox* buttons = buttonBoxOf(dialog);
    QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
    if (!cancel)
        return false;
    return pressInsideEventLoop(dialog, cancel);
}

}  // namespace testsupport
