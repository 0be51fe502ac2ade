// Runs the real ql-mask-preset executable with HOME set and no display, and collects its output.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace transfertest {

struct Finished {
    int exitCode = -1;  // -1 when the program did not exit normally
    QString out;
    QString err;
};

// The environment the command line runs in: HOME set to home, no display and no window-system
// platform (a window-system application object would abort).
[[nodiscard]] QProcessEnvironment commandLineEnvironment(const QString& home);

// Starts the executable in workingFolder with that environment. A wrapper ("setpriv",
// "--reuid=nobody", ...) runs the executable through that program.
[[nodiscard]] std::unique_ptr<QProcess> startCommandLine(const QStringList& arguments,
                                                         const QProcessEnvironment& environment,
                                                         const QString& workingFolder, const QStringList& wrapper = {});

// Waits for a started run to end and collects what it wrote.
[[nodiscard]] Finished finishCommandLine(QProcess& process);

// Starts the executable and waits for it to end.
[[nodiscard]] Finished runCommandLine(const QStringList& arguments, const QString& home, const QString& workingFolder,
                                      const QStringList& wrapper = {});

}  // namespace transfertest
