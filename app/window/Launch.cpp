// Loading the main window with its delegate, and making the running application the program's.
#include "Launch.h"

#include "platform/system/ToolkitTranslation.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSvgRenderer>

namespace {

// The icon the program carries in its resources, the file the installed icon theme also gets,
// drawn at the sizes window systems ask for; so a run from the build tree has it too.
QIcon applicationIcon()
{
    QSvgRenderer renderer(QStringLiteral(":/ql-mask-preset/ql-mask-preset.svg"));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

LoadedMainWindow loadMainWindow()
{
    LoadedMainWindow loaded{std::make_unique<MainWindow>(), std::make_unique<AppDelegate>()};
    AppDelegate* delegate = loaded.delegate.get();
    delegate->window = loaded.window.get();
    delegate->exportButton = loaded.window->exportButton();
    delegate->inportButton = loaded.window->inportButton();
    QObject::connect(delegate->exportButton, &QPushButton::clicked, delegate, &AppDelegate::exportButtonAction);
    QObject::connect(delegate->inportButton, &QPushButton::clicked, delegate, &AppDelegate::inportButtonAction);
    QObject::connect(loaded.window.get(), &MainWindow::sourceDropped, delegate, &AppDelegate::importDroppedSource);
    // Every alert from here on, the start-up's included, belongs to this window and comes up over
    // it; a window that is not shown yet has nothing on screen for its alerts to stay above.
    platform::setMainWindow(loaded.window.get());
    loaded.window->show();
    delegate->awakeFromNib();
    return loaded;
}

void setUpApplication()
{
    QApplication::setDesktopFileName(QStringLiteral("ql-mask-preset"));
    QApplication::setWindowIcon(applicationIcon());
    // Every text the utility shows is Japanese, Qt's own dialog texts included, and so are the
    // ways it writes dates and numbers, whatever the system's locale.
    platform::loadToolkitTranslation(QStringLiteral("ja"));
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}
