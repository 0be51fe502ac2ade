// The window's entry point, which the program calls once it has loaded the module.
#include "LaunchModule.h"

#include "Launch.h"

#include <QApplication>

int windowMain(int argc, char** argv)
{
    QApplication application(argc, argv);
    setUpApplication();

    LoadedMainWindow loaded = loadMainWindow();
    loaded.delegate->applicationDidFinishLaunching();
    return QApplication::exec();
}
