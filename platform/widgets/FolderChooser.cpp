// The folder chooser over Qt's own file dialog.
#include "platform/widgets/FolderChooser.h"

#include "platform/system/Paths.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace platform BRENVO_EXPORT {

namespace {

// The columns of QFileSystemModel, which writes its dates in the system's locale and names a
// folder's kind with a text Qt's translations lack. (The size column stays empty: the chooser
// lists folders only.)
enum FileColumn { kNameColumn = 0, kKindColumn = 2, kModifiedColumn = 3 };

// The name of a folder's kind, in QLocale()'s language, from the MIME database.
QString folderKind()
{
    return QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
}

// The chooser's folders with their kinds and dates in the application's locale (QLocale()), so the
// chooser writes them as the rest of the application does whatever the system's locale is.
class ApplicationLocaleFileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == kNameColumn)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case kKindColumn:
            // The kind's name of every other item comes from the MIME database in QLocale()'s
            // language already.
            if (files->isDir(source))
                return folderKind();
            return QIdentityProxyModel::data(index, role);
        case kModifiedColumn:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

// Widens the shown dialog so that every place in its side bar shows its whole name, and its kind
// and date columns so that a folder's kind and a date in the application's format fit.
void fitWholeTexts(QFileDialog* dialog)
{
    auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    if (sidebar && sidebar->model() && splitter && splitter->indexOf(sidebar) == 0 && splitter->count() == 2) {
        int needed = 0;
        for (int row = 0; row < sidebar->model()->rowCount(); ++row)
            needed = std::max(needed, sidebar->sizeHintForIndex(sidebar->model()->index(row, 0)).width());
        // The frame on both sides, and room for a scroll bar should the places outgrow the height.
        needed += 2 * sidebar->frameWidth() + sidebar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sidebar);
        QList<int> sizes = splitter->sizes();
        const int missing = needed - sizes[0];
        if (missing > 0) {
            dialog->resize(dialog->width() + missing, dialog->height());
            sizes = splitter->sizes();
            const int total = sizes[0] + sizes[1];
            splitter->setSizes({needed, std::max(0, total - needed)});
        }
    }
    if (auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = files->header();
        const int margins = 2 * files->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, files) + 8;
        const auto widenToFit = [&](int column, const QString& text) {
            const int width = files->fontMetrics().horizontalAdvance(text) + margins;
            if (header->count() > column && header->sectionSize(column) < width)
                header->resizeSection(column, width);
        };
        widenToFit(kKindColumn, folderKind());
        // A date of two-digit day, month, hour and minute is as wide as any.
        widenToFit(kModifiedColumn,
                   QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58)), QLocale::ShortFormat));
    }
}

}  // namespace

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
    dialog->setProxyModel(new ApplicationLocaleFileColumns(dialog));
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
    fitWholeTexts(dialog);
}

}  // namespace platform
