// Loading the main window with its delegate, and the window's main routine.
#include "Launch.h"

#include "platform/ToolkitTranslation.h"
#include "platform/Window.h"

#include <QApplication>
#include <QPushButton>

LoadedMainWindow loadMainWindow()
{
    LoadedMainWindow loaded{std::make_unique<MainWindow>(), std::make_unique<AppDelegate>()};
    AppDelegate* delegate = loaded.delegate.get();
    delegate->window = loaded.window.get();
    delegate->exportButton = loaded.window->exportButton();
    delegate->inportButton = loaded.window->inportButton();
    QObject::connect(delegate->exportButton, &QPushButton::clicked, delegate, &AppDelegate::exportButtonAction);
    QObject::connect(delegate->inportButton, &QPushButton::clicked, delegate, &AppDelegate::inportButtonAction);
    // Every alert from here on, the start-up's included, belongs to this window and comes up over
    // it; a window that is not shown yet has nothing on screen for its alerts to stay above.
    platform::setMainWindow(loaded.window.get());
    loaded.window->show();
    delegate->awakeFromNib();
    return loaded;
}

int windowMain(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("ql-mask-preset"));
    // Every text the utility shows is Japanese, Qt's own dialog texts included.
    platform::loadToolkitTranslation(QStringLiteral("ja"));

    LoadedMainWindow loaded = loadMainWindow();
    loaded.delegate->applicationDidFinishLaunching();
    return QApplication::exec();
}
