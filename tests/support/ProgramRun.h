// Runs a program as a real child with arguments and environment given as bytes, its outputs in
// files, and lets a test see it stop, resume it or kill it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

#include <sys/types.h>

namespace testsupport {

// What a program run to its end left: its exit code (-1 when a signal ended it) and its outputs.
struct EndedRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class ProgramRun {
public:
    // Starts program with arguments (argv[1] onwards) and the test's own environment changed by
    // environment: a null value removes the variable. Standard input is /dev/null; standard output
    // and error go to files in outputFolder. An empty workingFolder keeps the test's.
    ProgramRun(const QByteArray& program, const QList<QByteArray>& arguments,
               const QMap<QByteArray, QByteArray>& environment, const QString& outputFolder,
               const QByteArray& workingFolder = {});
    // Kills and reaps a program that has not ended.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Waits until the program stops itself (true) or ends (false).
    bool waitForStop();

    // Kills the program alone with SIGKILL and reaps it.
    void kill();

    // Lets a stopped program go on.
    void resume();

    // Sends the program a signal, as a user at its terminal might (SIGINT for Ctrl-C).
    void sendSignal(int signalNumber);

    // Waits for the end, resuming the program whenever it stops; the exit code, or -1 when a
    // signal ended it.
    int finish();

    // finish(), and what the program wrote.
    [[nodiscard]] EndedRun finishWithOutputs();

    // Waits at most limit for the end: its exit code (-1 when a signal ended it), or nothing while
    // the program still runs.
    [[nodiscard]] std::optional<int> endWithin(std::chrono::milliseconds limit);

    [[nodiscard]] QString out() const;
    [[nodiscard]] QString err() const;

private:
    QString outPath_;
    QString errPath_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
};

// Runs program, found on PATH, with arguments to its end; nothing when there is no such program.
// For the helper programs the tests run (chattr, a probe of strace), in place of QProcess: on
// Linux QProcess's child shares the test's memory until it starts the program and calls functions
// there that ThreadSanitizer intercepts, which leaves the sanitizer's record of the test's thread
// changed under it (later accesses of that thread then look unordered). posix_spawn's child calls
// only the C library's own internals.
std::optional<EndedRun> runToEnd(const QString& program, const QStringList& arguments);

}  // namespace testsupport
