// Runs the real ql-mask-preset executable with HOME set and no display, and collects its output.
#pragma once

#include <QString>
#include <QStringList>

namespace transfertest {

struct Finished {
    int exitCode = -1;  // -1 when the program did not exit normally
    QString out;
    QString err;
};

// Runs the executable in workingFolder with HOME set to home, no display and no window-system
// platform (a window-system application object would abort), and waits for it to end. A wrapper
// ("setpriv", "--reuid=nobody", ...) runs the executable through that program.
[[nodiscard]] Finished runCommandLine(const QStringList& arguments, const QString& home, const QString& workingFolder,
                                      const QStringList& wrapper = {});

}  // namespace transfertest
