// The main window, loaded from its definition, and what it does with a drop.
#include "MainWindow.h"

#include "ui_MainWindow.h"

#include "platform/system/FileSystem.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>())
{
    ui_->setupUi(this);
    setAcceptDrops(true);
}

MainWindow::~MainWindow() = default;

QPushButton* MainWindow::exportButton() const
{
    return ui_->exportButton;
}

QPushButton* MainWindow::inportButton() const
{
    return ui_->inportButton;
}

std::optional<QString> MainWindow::importableDrop(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return std::nullopt;
    QString path = data->urls().first().toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const platform::ItemKind kind = platform::itemKind(path);
    if (kind == platform::ItemKind::Folder ||
        (kind == platform::ItemKind::File && path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)))
        return path;
    return std::nullopt;
}

// Only while the buttons could be pressed: not when start-up disabled them, and not while a run
// is asking, showing its progress or telling its outcome.
bool MainWindow::takesDrops() const
{
    return ui_->inportButton->isEnabled() && ui_->exportButton->isEnabled() && isEnabled();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (takesDrops() && importableDrop(event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (takesDrops() && importableDrop(event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (!takesDrops())
        return;
    const std::optional<QString> source = importableDrop(event->mimeData());
    if (!source)
        return;
    event->acceptProposedAction();
    Q_EMIT sourceDropped(*source);
}
