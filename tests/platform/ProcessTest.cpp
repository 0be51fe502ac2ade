// Tests of the process runner's choices that the shell runner does not use: exit codes, shared
// streams, not waiting, and why a start failed.
#include "platform/system/Process.h"

#include "support/Sanitizers.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString childProgram = QStringLiteral(BRENVO_CHILD_PROGRAM);

platform::ProcessRequest childRequest(const QStringList& arguments)
{
    platform::ProcessRequest request;
    request.program = childProgram;
    request.arguments = arguments;
    return request;
}

// Children of this process that have exited but were never reaped.
int zombieChildren()
{
    int count = 0;
    const QString self = QString::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after its ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] == "Z" && fields[1] == self.toLatin1())
            ++count;
    }
    return count;
}

TEST(RunProcess, ReportsTheExitCodeWhenWaited)
{
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{}, 0},
        {{"exit", "3"}, 3},
        {{"out", "x", "err", "y", "exit", "250"}, 250},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.arguments.join(u' ').toStdString());
        const platform::ProcessRun run = platform::runProcess(childRequest(testCase.arguments));
        ASSERT_TRUE(run.status.ok()) << run.status.message.toStdString();
        EXPECT_EQ(run.output.exitCode, testCase.exitCode);
    }
}

// Each row: what a child left, and whether each rule counts it a success.
TEST(JudgeRun, EachRuleWeighsTheExitCodeAndTheStreams)
{
    const struct {
        const char* name;
        QByteArray out;
        QByteArray err;
        std::optional<int> exitCode;
        bool exitCodeZero;
        bool quietStandardError;
        bool cleanExit;
    } cases[] = {
        {"clean", "text\n", "", 0, true, true, true},
        {"nothing written", "", "", 0, true, true, true},
        {"non-zero exit, quiet", "text", "", 3, false, true, false},
        {"ended by a signal", "", "", std::nullopt, false, true, false},
        {"warning on standard error", "text", "careful\n", 0, true, false, false},
        {"standard error not UTF-8 counts as nothing", "text", "\xff", 0, true, true, true},
        {"standard output not UTF-8", "\xff", "", 0, true, true, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::ProcessRun run{platform::Status::success(), {testCase.out, testCase.err, testCase.exitCode}};
        EXPECT_EQ(platform::judgeRun(run, platform::SuccessRule::ExitCodeZero).succeeded, testCase.exitCodeZero);
        EXPECT_EQ(platform::judgeRun(run, platform::SuccessRule::QuietStandardError).succeeded,
                  testCase.quietStandardError);
        const platform::JudgedRun judged = platform::judgeRun(run, platform::SuccessRule::CleanExit);
        EXPECT_EQ(judged.succeeded, testCase.cleanExit);
        EXPECT_EQ(judged.output.standardOutput, testCase.out);
        // The decoded texts: "" for no bytes, null for bytes that are not UTF-8.
        if (testCase.out == "\xff") {
            EXPECT_TRUE(judged.outputText.isNull());
        } else {
            EXPECT_FALSE(judged.outputText.isNull());
            EXPECT_EQ(judged.outputText, QString::fromUtf8(testCase.out));
        }
        // A run that could not be started or read never succeeds, whatever it holds.
        run.status = platform::Status::failure(ENOENT, QStringLiteral("execve(/x): gone"));
        EXPECT_FALSE(platform::judgeRun(run, platform::SuccessRule::QuietStandardError).succeeded);
    }
}

TEST(RunProcess, PassesEveryArgumentUnchanged)
{
    const platform::ProcessRun run =
        platform::runProcess(childRequest({"args", "a  b", "", "*", "'\"$HOME\\", "~", "マスク"}));
    ASSERT_TRUE(run.status.ok());
    EXPECT_EQ(run.output.standardOutput, QByteArray("[args]\n[a  b]\n[]\n[*]\n['\"$HOME\\]\n[~]\n[マスク]\n"));
}

TEST(RunProcess, NotWaitingGivesNoExitCodeAndLeavesNoZombie)
{
    platform::ProcessRequest request = childRequest({"out", "x", "exit", "4"});
    request.wait = platform::WaitForExit::No;

    const platform::ProcessRun run = platform::runProcess(request);

    ASSERT_TRUE(run.status.ok());
    EXPECT_EQ(run.output.standardOutput, QByteArray("x"));
    EXPECT_FALSE(run.output.exitCode.has_value());
    // The child may still be on its way out; a zombie that is never reaped stays for good.
    for (int attempt = 0; attempt < 500 && zombieChildren() > 0; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(zombieChildren(), 0);
}

// Bytes that differ from one position to the next, so a piece lost or written twice shows.
QByteArray patternedBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype index = 0; index < size; ++index)
        bytes[index] = static_cast<char>((index * 7 + index / 251) & 0xff);
    return bytes;
}

bool sigpipePending()
{
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

TEST(RunProcessInput, BytesArriveWholeThenTheEndOfFile)
{
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
        QByteArray expectedOutput;
    } cases[] = {
        {"nothing", {"in"}, QByteArray(""), QByteArray("[eof]")},
        {"one line", {"in"}, QByteArray("user name\npass\n"), QByteArray("user name\npass\n[eof]")},
        {"NUL bytes", {"in"}, QByteArray("a\0b", 3), QByteArray("a\0b[eof]", 8)},
        {"4 MiB", {"in"}, patternedBytes(4 << 20), patternedBytes(4 << 20) + "[eof]"},
        // The child fills its output pipe before it reads a byte: writing and draining in one
        // loop keeps both moving.
        {"4 MiB out before reading", {"out-bytes", "4194304", "in"}, patternedBytes(1 << 20),
         QByteArray(4 << 20, 'o') + patternedBytes(1 << 20) + "[eof]"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::ProcessRequest request = childRequest(testCase.arguments);
        request.standardInput = testCase.input;
        const platform::ProcessRun run = platform::runProcess(request);
        ASSERT_TRUE(run.status.ok()) << run.status.message.toStdString();
        EXPECT_EQ(run.output.exitCode, 0);
        EXPECT_TRUE(run.output.standardOutput == testCase.expectedOutput)
            << run.output.standardOutput.size() << " bytes, expected " << testCase.expectedOutput.size();
        EXPECT_TRUE(run.output.standardError.isEmpty()) << run.output.standardError.toStdString();
    }
}

TEST(RunProcessInput, ChildThatStopsReadingEndsTheWritingQuietly)
{
    sigset_t maskBefore;
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &maskBefore), 0);
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray expectedOutput;
    } cases[] = {
        {"reads nothing", {"exit", "0"}, QByteArray()},
        {"reads 10 bytes, closes its input, then writes on", {"in-bytes", "10", "out-bytes", "1048576"},
         patternedBytes(10) + QByteArray(1 << 20, 'o')},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::ProcessRequest request = childRequest(testCase.arguments);
        request.standardInput = patternedBytes(1 << 20);
        // A SIGPIPE reaching this program would end it here, with its default action.
        const platform::ProcessRun run = platform::runProcess(request);
        ASSERT_TRUE(run.status.ok()) << run.status.message.toStdString();
        EXPECT_EQ(run.output.exitCode, 0);
        EXPECT_TRUE(run.output.standardOutput == testCase.expectedOutput) << run.output.standardOutput.size() << " bytes";
        EXPECT_FALSE(sigpipePending());
    }
    sigset_t maskAfter;
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &maskAfter), 0);
    EXPECT_EQ(sigismember(&maskAfter, SIGPIPE), sigismember(&maskBefore, SIGPIPE));
}

class RunProcessShared : public testsupport::TemporaryFolderTest {};

TEST_F(RunProcessShared, SharedStreamGoesToTheRunningProgramsOwn)
{
    // Point this program's standard output at a file for the run, as a terminal would hold it.
    const QString sharedPath = writeFile(QStringLiteral("shared"));
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    const int file = ::open(QFile::encodeName(sharedPath).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    std::fflush(stdout);
    ASSERT_EQ(::dup2(file, STDOUT_FILENO), STDOUT_FILENO);
    ::close(file);

    platform::ProcessRequest request = childRequest({"out", "to the shared stream", "err", "captured"});
    request.standardOutput = platform::ChildStream::Share;
    const platform::ProcessRun run = platform::runProcess(request);

    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ASSERT_TRUE(run.status.ok());
    EXPECT_TRUE(run.output.standardOutput.isEmpty());
    EXPECT_EQ(run.output.standardError, QByteArray("captured"));
    EXPECT_EQ(testsupport::readWholeFile(sharedPath), QByteArray("to the shared stream"));
}

TEST_F(RunProcessShared, StartFailureCarriesTheReason)
{
    const QString plainFile = writeFile(QStringLiteral("plain"), "not a program");
    const struct {
        const char* name;
        QString program;
        QString workingFolder;
        int error;
        QString argument = QStringLiteral("x");
    } cases[] = {
        {"missing program", pathOf(QStringLiteral("missing")), QString(), ENOENT},
        {"not executable", plainFile, QString(), EACCES},
        {"missing working folder", childProgram, pathOf(QStringLiteral("missing")), ENOENT},
        {"working folder that is a file", childProgram, plainFile, ENOTDIR},
        {"NUL in an argument", childProgram, QString(), EINVAL,
         QStringLiteral("x") + QChar(u'\0') + QStringLiteral("; rm")},
        {"NUL in the program", childProgram + QChar(u'\0'), QString(), EINVAL},
        {"NUL in the working folder", childProgram, root() + QChar(u'\0') + QStringLiteral("/x"), EINVAL},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::ProcessRequest request = childRequest({"out", testCase.argument});
        request.program = testCase.program;
        request.workingFolder = testCase.workingFolder;
        const platform::ProcessRun run = platform::runProcess(request);
        EXPECT_EQ(run.status.error, testCase.error) << run.status.message.toStdString();
        EXPECT_TRUE(run.output.standardOutput.isEmpty());
    }
}

}  // namespace

namespace {

// True once the process is gone or has ended and only waits to be reaped by its new parent.
bool hasEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    return state == "Z" || state == "X";
}

TEST_F(RunProcessShared, WaitedChildDiesWithAKilledProgram)
{
    if (testsupport::builtWithThreadSanitizer)
        GTEST_SKIP() << "under ThreadSanitizer children are started with posix_spawn, which cannot ask for PR_SET_PDEATHSIG";
    // The "program" is a forked copy of this test that runs a shell which records its own id and
    // then waits for good; killing that copy must take the shell with it.
    const QString pidFile = pathOf(QStringLiteral("child.pid"));
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        platform::ProcessRequest request;
        request.program = QStringLiteral("/bin/sh");
        request.arguments = {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 600"), pidFile};
        const platform::ProcessRun run = platform::runProcess(request);
        ::_exit(run.status ? 0 : 1);
    }
    std::optional<QByteArray> recorded;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        recorded = testsupport::readWholeFile(pidFile);
        if (recorded && recorded->endsWith('\n'))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(recorded && recorded->endsWith('\n'));
    const pid_t shell = recorded->trimmed().toInt();
    ASSERT_GT(shell, 0);
    EXPECT_FALSE(hasEnded(shell));

    ASSERT_EQ(::kill(program, SIGKILL), 0);
    ASSERT_EQ(::waitpid(program, nullptr, 0), program);
    for (int attempt = 0; attempt < 1000 && !hasEnded(shell); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(hasEnded(shell));
    if (!hasEnded(shell))
        ::kill(shell, SIGKILL);
}

// A signal whose handler does not ask for restarted calls (no SA_RESTART) interrupts the runner's
// poll, reads, writes and wait again and again while a child takes input and writes both streams;
// each interrupted call is made again, so nothing is lost and the run reports its real end.
TEST(RunProcess, CallsInterruptedByASignalAreMadeAgain)
{
    struct sigaction action{};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    struct sigaction previous{};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
    const itimerval often{{0, 100}, {0, 100}};
    ASSERT_EQ(::setitimer(ITIMER_REAL, &often, nullptr), 0);

    platform::ProcessRequest request = childRequest({"in", "err-bytes", "4194304", "exit", "7"});
    request.standardInput = patternedBytes(4 << 20);
    const platform::ProcessRun run = platform::runProcess(request);

    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    ASSERT_TRUE(run.status) << run.status.message.toStdString();
    EXPECT_EQ(run.output.exitCode, 7);
    EXPECT_EQ(run.output.standardOutput, patternedBytes(4 << 20) + "[eof]");
    EXPECT_EQ(run.output.standardError, QByteArray(4 << 20, 'e'));
}

}  // namespace
