// The folder chooser over Qt's own file dialog.
#include "platform/FolderChooser.h"

#include "platform/Paths.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace platform {

void chooseFolder(const FolderChooserSettings& settings,
                  std::function<void(int resultCode, const QString& folder)> completionHandler)
{
    // No parent: the chooser stands on its own, not as a sheet of the main window.
    auto* dialog = new QFileDialog();
    dialog->setObjectName(QStringLiteral("folderChooser"));
    // Qt's own dialog everywhere, so that what "confirmed" means does not depend on the desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, settings.prompt);
    dialog->setWindowTitle(settings.message);
    dialog->setDirectory(homeFolder());
    // The title alone is easy to miss (and absent without a window manager), so the message also
    // stands in the dialog itself, below everything else.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* message = new QLabel(settings.message, dialog);
        message->setObjectName(QStringLiteral("folderChooserMessage"));
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        grid->addWidget(message, grid->rowCount(), 0, 1, -1);
    }
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, handler = std::move(completionHandler)](int result) {
                         // In folder mode selectedFiles() holds the highlighted folder when there
                         // is one, otherwise the folder the dialog shows.
                         const QStringList selected = dialog->selectedFiles();
                         const bool confirmed = result == QDialog::Accepted && !selected.isEmpty();
                         if (handler)
                             handler(confirmed ? kChooserConfirmed : kChooserCancelled,
                                     confirmed ? selected.constFirst() : QString());
                         // Only now: the handler may run event loops of its own (alerts), and a
                         // deletion posted before them would pull the dialog away while
                         // QFileDialog::done is still on the stack below this call.
                         dialog->deleteLater();
                     });
    dialog->open();
}

}  // namespace platform
