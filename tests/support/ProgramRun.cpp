// A program run as a real child with posix_spawn, watched with waitpid.
#include "support/ProgramRun.h"

#include "support/TemporaryFolder.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a child with posix_spawn and follows it with waitpid until it has been reaped. The
// constructor merges the environment, redirects the three standard streams and spawns; the waiting
// methods then record the result in ended_ and exitCode_. Once ended_ is set the pid may belong to
// another process, so waitForStop(), finish(), endWithin() and the destructor check it before they
// wait or kill. The outputs are plain files, so out() and err() can be read at any time, even
// while the child runs.
extern char** environ;

namespace testsupport {
namespace {

// Numbers the output files, so that several runs can share one output folder.
int runCount = 0;

}  // namespace

// outPath_ is declared before errPath_ and so initialised first: it raises the count and errPath_
// reuses it, giving .run-out-1 with .run-err-1.
ProgramRun::ProgramRun(const QByteArray& program, const QList<QByteArray>& arguments,
                       const QMap<QByteArray, QByteArray>& environment, const QString& outputFolder,
                       const QByteArray& workingFolder)
    : outPath_(outputFolder + QStringLiteral("/.run-out-%1").arg(++runCount)),
      errPath_(outputFolder + QStringLiteral("/.run-err-%1").arg(runCount))
{
    QMap<QByteArray, QByteArray> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const QByteArray text(*entry);
        const qsizetype equals = text.indexOf('=');
        if (equals > 0)
            variables.insert(text.left(equals), text.mid(equals + 1));
    }
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        // A null value removes the variable, while an empty but non-null one sets it to nothing,
        // as "NAME=".
        if (it.value().isNull())
            variables.remove(it.key());
        else
            variables.insert(it.key(), it.value());
    }
    std::vector<QByteArray> envBytes;
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        envBytes.push_back(it.key() + '=' + it.value());
    // These pointers lead into envBytes, which is therefore filled first and must live until the
    // spawn; argv depends on argumentBytes in the same way.
    std::vector<char*> envp;
    for (QByteArray& entry : envBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    QList<QByteArray> argumentBytes{program};
    argumentBytes.append(arguments);
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = QFile::encodeName(outPath_);
    const QByteArray err = QFile::encodeName(errPath_);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added. The outputs are opened before the folder
    // changes, so a relative output path counts from the test's folder, but a relative program
    // path from workingFolder.
    if (!workingFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.constData());
    const int error = ::posix_spawn(&pid_, program.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << program.toStdString();
    // Marking a failed start as ended keeps the destructor from calling kill with pid -1, which
    // would signal every process the test may signal.
    if (error != 0) {
        pid_ = -1;
        ended_ = true;
    }
}

ProgramRun::~ProgramRun()
{
    if (!ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool ProgramRun::waitForStop()
{
    if (ended_)
        return false;
    int status = 0;
    // WUNTRACED makes waitpid report a stop as well as an end. A stopped child is not reaped, so
    // it can be waited for again.
    while (::waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    if (WIFSTOPPED(status))
        return true;
    ended_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

void ProgramRun::kill()
{
    ASSERT_FALSE(ended_);
    ASSERT_EQ(::kill(pid_, SIGKILL), 0);
    ASSERT_EQ(::waitpid(pid_, nullptr, 0), pid_);
    // exitCode_ keeps its initial -1, so finish() after this returns -1 at once.
    ended_ = true;
}

void ProgramRun::sendSignal(int signalNumber)
{
    ASSERT_EQ(::kill(pid_, signalNumber), 0);
}

void ProgramRun::resume()
{
    ASSERT_EQ(::kill(pid_, SIGCONT), 0);
}

int ProgramRun::finish()
{
    while (!ended_) {
        if (waitForStop())
            resume();
    }
    return exitCode_;
}

EndedRun ProgramRun::finishWithOutputs()
{
    EndedRun ended;
    ended.exitCode = finish();
    ended.out = out();
    ended.err = err();
    return ended;
}

// Polls every 20 ms without blocking. The child is asked before the deadline is checked, so a
// limit of zero still notices one that has already ended. A stopped child is not resumed here and
// counts as still running.
std::optional<int> ProgramRun::endWithin(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended_) {
        int status = 0;
        const pid_t pid = ::waitpid(pid_, &status, WNOHANG);
        if (pid == pid_) {
            ended_ = true;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (pid < 0 && errno != EINTR)
            return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        ::usleep(20 * 1000);
    }
    return exitCode_;
}

QString ProgramRun::out() const
{
    // A file that cannot be read gives an empty text.
    return QString::fromUtf8(readWholeFile(outPath_).value_or(QByteArray()));
}

QString ProgramRun::err() const
{
    return QString::fromUtf8(readWholeFile(errPath_).value_or(QByteArray()));
}

std::optional<EndedRun> runToEnd(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return std::nullopt;
    // Declared before run and so destroyed after it: the outputs are read, and the child is gone,
    // before the folder is removed.
    const QTemporaryDir outputs;
    if (!outputs.isValid())
        return std::nullopt;
    QList<QByteArray> argumentBytes;
    for (const QString& argument : arguments)
        argumentBytes.append(QFile::encodeName(argument));
    ProgramRun run(QFile::encodeName(path), argumentBytes, {}, outputs.path());
    return run.finishWithOutputs();
}

}  // namespace testsupport
