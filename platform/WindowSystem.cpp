// The window-system services over Qt Widgets.
#include "platform/WindowSystem.h"

#include "platform/Paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

std::vector<BeepCounter*>& beepCounters()
{
    static std::vector<BeepCounter*> counters;  // main thread only, like every widget call
    return counters;
}

double primaryScreenHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0.0;
}

// A window's frame, title bar included, in y-up screen space.
Frame yUpFrameOf(const QWidget& window)
{
    const QRect geometry = window.frameGeometry();
    return toYUp({double(geometry.x()), double(geometry.y()), double(geometry.width()), double(geometry.height())},
                 primaryScreenHeight());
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

bool loadToolkitTranslation(const QString& language)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void beep()
{
    for (BeepCounter* counter : beepCounters())
        ++counter->count_;
    QApplication::beep();
}

BeepCounter::BeepCounter()
{
    beepCounters().push_back(this);
}

BeepCounter::~BeepCounter()
{
    auto& counters = beepCounters();
    counters.erase(std::remove(counters.begin(), counters.end(), this), counters.end());
}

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

AlertBox::AlertBox(const QString& message, const QString& informativeText, const QString& defaultCaption,
                   const QString& alternateCaption)
    : box_(std::make_unique<QMessageBox>())
{
    box_->setIcon(QMessageBox::Information);
    // Plain text throughout: nothing the caller passes is read as markup or opened as a link.
    box_->setTextFormat(Qt::PlainText);
    box_->setText(message);
    box_->setInformativeText(informativeText);
    // The box's text format reaches the message alone; the label of the informative line keeps
    // guessing (markup for "<b>" or "<a href=...>"), so it is set on that label itself.
    for (QLabel* label : box_->findChildren<QLabel*>())
        if (!informativeText.isEmpty() && label->text() == informativeText)
            label->setTextFormat(Qt::PlainText);
    defaultButton_ = box_->addButton(defaultCaption, QMessageBox::AcceptRole);
    if (!alternateCaption.isNull())
        box_->setEscapeButton(box_->addButton(alternateCaption, QMessageBox::RejectRole));
    box_->setDefaultButton(static_cast<QPushButton*>(defaultButton_));
    box_->setWindowModality(Qt::ApplicationModal);
}

AlertBox::~AlertBox() = default;

Frame AlertBox::frame()
{
    // QMessageBox settles its size when it is first shown; show it so the size is the real one.
    if (!box_->isVisible())
        box_->show();
    return yUpFrameOf(*box_);
}

void AlertBox::setFrameOrigin(double x, double y)
{
    const Frame current = frame();
    const Frame yDown = toYDown({x, y, current.width, current.height}, primaryScreenHeight());
    box_->move(int(yDown.x), int(yDown.y));
}

void AlertBox::makeKeyAndOrderFront()
{
    if (!box_->isVisible())
        box_->show();
    box_->raise();
    box_->activateWindow();
}

int AlertBox::runModal()
{
    box_->exec();
    return box_->clickedButton() == defaultButton_ ? 1 : 0;
}

Frame windowFrame(const QWidget* window)
{
    return window ? yUpFrameOf(*window) : Frame{};
}

}  // namespace platform
