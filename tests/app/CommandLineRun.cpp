// The command line run as a child process.
#include "CommandLineRun.h"

#include <gtest/gtest.h>

namespace transfertest {

// Builds the child's environment, starts the executable with it and gathers its exit code and
// output. Starting and finishing are separate steps so that a caller can watch or signal the
// program in between; runCommandLine joins them for callers that need not. A failed start or a
// missed time limit is recorded as a failure of the calling test, which still goes on.
QProcessEnvironment commandLineEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

std::unique_ptr<QProcess> startCommandLine(const QStringList& arguments, const QProcessEnvironment& environment,
                                           const QString& workingFolder, const QStringList& wrapper)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(workingFolder);
    if (wrapper.isEmpty())
        process->start(QStringLiteral(QL_MASK_PRESET_EXECUTABLE), arguments);
    else
        process->start(wrapper.first(),
                       wrapper.mid(1) + QStringList{QStringLiteral(QL_MASK_PRESET_EXECUTABLE)} + arguments);
    EXPECT_TRUE(process->waitForStarted(30000));
    return process;
}

Finished finishCommandLine(QProcess& process)
{
    EXPECT_TRUE(process.waitForFinished(120000));
    Finished result;
    // exitCode means nothing after a crash or a death by signal, so those become -1 and cannot
    // pass for a status the program chose.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

Finished runCommandLine(const QStringList& arguments, const QString& home, const QString& workingFolder,
                        const QStringList& wrapper)
{
    const std::unique_ptr<QProcess> process =
        startCommandLine(arguments, commandLineEnvironment(home), workingFolder, wrapper);
    return finishCommandLine(*process);
}

}  // namespace transfertest
