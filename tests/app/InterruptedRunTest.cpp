// The command line as a real process that is killed, interrupted, run twice at once, given bytes
// that are not UTF-8 or a full disk: the host folders must end as the originals or the whole
// import, and the next run must clean up after a killed one.
#include "TransferScenarios.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace transfertest {
namespace {

const QByteArray kProgram = QByteArrayLiteral(QL_MASK_PRESET_EXECUTABLE);
const QString kFinished = QStringLiteral("前回中断された取り込みを完了しました\n");
const QString kUndone = QStringLiteral("前回中断された取り込みを取り消しました\nマスク・プリセットは取り込み前の状態に戻っています\n");
const QString kBusy = QStringLiteral("別のエクスポートまたはインポートが実行中です\n終わってから再度実行してください\n");
const QString kExported = QStringLiteral("書き出しに成功しました\n「QLMaskPresetData」のフォルダ名で書き出しました\n");
const QString kImported = QStringLiteral("取り込みに成功しました\n");
const QString kCopyFailed = QStringLiteral("ファイルコピー失敗\n");

// Stands in for cp: before copying, it stops itself when its arguments hold $QL_TEST_STOP_CP, and
// ends itself with SIGINT (writing nothing) when they hold $QL_TEST_INT_CP.
const QByteArray kCpStandIn = QByteArrayLiteral(
    "#!/bin/sh\n"
    "case \"$*\" in *\"${QL_TEST_STOP_CP:-//none//}\"*) : > \"$QL_TEST_CP_STOPPED\"; kill -STOP $$;; esac\n"
    "case \"$*\" in *\"${QL_TEST_INT_CP:-//none//}\"*) kill -INT $$;; esac\n"
    "exec /bin/cp \"$@\"\n");

// A run of the program with its own environment (null values remove a variable), its outputs in
// files, and a marker in its environment by which its descendants are found.
class ProgramRun {
public:
    ProgramRun(const QList<QByteArray>& arguments, const QMap<QByteArray, QByteArray>& environment,
               const QString& outputFolder, const QByteArray& workingFolder = {})
        : outPath_(outputFolder + QStringLiteral("/out-%1").arg(++count_)),
          errPath_(outputFolder + QStringLiteral("/err-%1").arg(count_))
    {
        QMap<QByteArray, QByteArray> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const QByteArray text(*entry);
            const qsizetype equals = text.indexOf('=');
            if (equals > 0)
                variables.insert(text.left(equals), text.mid(equals + 1));
        }
        for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
            if (it.value().isNull())
                variables.remove(it.key());
            else
                variables.insert(it.key(), it.value());
        }
        std::vector<QByteArray> envBytes;
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            envBytes.push_back(it.key() + '=' + it.value());
        std::vector<char*> envp;
        for (QByteArray& entry : envBytes)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        QList<QByteArray> argumentBytes{kProgram};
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
        if (!workingFolder.isEmpty())
            posix_spawn_file_actions_addchdir_np(&actions, workingFolder.constData());
        const int error = ::posix_spawn(&pid_, kProgram.constData(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0);
        if (error != 0)
            pid_ = -1;
    }

    ~ProgramRun()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Waits until the program stops itself (true) or ends (false).
    bool waitForStop()
    {
        int status = 0;
        while (::waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
        }
        if (WIFSTOPPED(status))
            return true;
        ended_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }

    // Kills the program alone with SIGKILL and reaps it.
    void kill()
    {
        ASSERT_EQ(::kill(pid_, SIGKILL), 0);
        ASSERT_EQ(::waitpid(pid_, nullptr, 0), pid_);
        ended_ = true;
    }

    void resume() { ASSERT_EQ(::kill(pid_, SIGCONT), 0); }

    // Waits for the end and gives the exit code (-1 when ended by a signal).
    int finish()
    {
        while (!ended_) {
            if (waitForStop())
                resume();
        }
        return exitCode_;
    }

    [[nodiscard]] QString out() const { return QString::fromUtf8(testsupport::readWholeFile(outPath_).value_or(QByteArray())); }
    [[nodiscard]] QString err() const { return QString::fromUtf8(testsupport::readWholeFile(errPath_).value_or(QByteArray())); }

private:
    static inline int count_ = 0;
    QString outPath_;
    QString errPath_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
};

// The processes alive now whose environment holds the marker, the killed program's descendants
// among them however they were started.
QList<pid_t> processesMarkedWith(const QByteArray& marker)
{
    QList<pid_t> found;
    const QByteArray entry = "QL_TEST_RUN_MARKER=" + marker;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = name.toInt(&number);
        if (!number)
            continue;
        const std::optional<QByteArray> stat = testsupport::readWholeFile(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat || stat->mid(stat->lastIndexOf(')') + 2, 1) == "Z")
            continue;
        const std::optional<QByteArray> environment = testsupport::readWholeFile(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment && environment->split('\0').contains(entry))
            found.append(pid);
    }
    return found;
}

class InterruptedRunTest : public TransferTest {
protected:
    void SetUp() override
    {
        prepareHome(QStringLiteral("home"));
        lay(pathOf(QStringLiteral("backup")), standardSourceTree());
        const QString standIn = writeFile(QStringLiteral("standin/cp"), kCpStandIn);
        ASSERT_EQ(::chmod(QFile::encodeName(standIn).constData(), 0755), 0);
        marker_ = QFile::encodeName(root());
        hostBefore = snapshot(hostApp());
    }

    // The environment of every run: this test's home and marker, and the stand-in cp first on PATH.
    QMap<QByteArray, QByteArray> environment(const QMap<QByteArray, QByteArray>& more = {}) const
    {
        QMap<QByteArray, QByteArray> variables{
            {"HOME", QFile::encodeName(home())},
            {"QL_TEST_RUN_MARKER", marker_},
            {"PATH", QFile::encodeName(pathOf(QStringLiteral("standin"))) + ':' + qgetenv("PATH")},
            {"QL_TEST_CP_STOPPED", QFile::encodeName(pathOf(QStringLiteral("cp-stopped")))},
            {"QL_MASK_PRESET_STOP_AT", QByteArray()}};
        variables.insert(more);
        return variables;
    }

    QList<QByteArray> importArguments(bool deleteFirst) const
    {
        QList<QByteArray> arguments{"import", QFile::encodeName(pathOf(QStringLiteral("backup")))};
        if (deleteFirst)
            arguments.append("--delete-first");
        return arguments;
    }

    // Waits, within a generous bound, until no process of the killed run is left.
    void expectNoProcessOfTheRunAlive() const
    {
        for (int attempt = 0; attempt < 1000 && !processesMarkedWith(marker_).isEmpty(); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const QList<pid_t> alive = processesMarkedWith(marker_);
        EXPECT_TRUE(alive.isEmpty()) << "still alive: " << alive.size();
        for (pid_t pid : alive)
            ::kill(pid, SIGKILL);
    }

    QByteArray marker_;
};

struct KillMoment {
    const char* name;
    bool deleteFirst;
    const char* stopAt;     // a step of the program's test hook, or null
    const char* stopCpOn;   // or: the stand-in cp stops when its arguments hold this
    bool importWhole;       // the next run finds the whole import (else the originals)
};

std::ostream& operator<<(std::ostream& stream, const KillMoment& moment)
{
    return stream << moment.name;
}

class KilledImportTest : public InterruptedRunTest, public ::testing::WithParamInterface<KillMoment> {};

TEST_P(KilledImportTest, NextRunFindsTheOriginalsOrTheWholeImport)
{
    const KillMoment& moment = GetParam();
    QMap<QByteArray, QByteArray> variables;
    if (moment.stopAt != nullptr)
        variables.insert("QL_MASK_PRESET_STOP_AT", moment.stopAt);
    if (moment.stopCpOn != nullptr)
        variables.insert("QL_TEST_STOP_CP", moment.stopCpOn);
    {
        ProgramRun killed(importArguments(moment.deleteFirst), environment(variables), root());
        if (moment.stopAt != nullptr) {
            ASSERT_TRUE(killed.waitForStop()) << killed.err().toStdString();
        } else {
            for (int attempt = 0; attempt < 3000 && !QFileInfo::exists(pathOf(QStringLiteral("cp-stopped"))); ++attempt)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("cp-stopped")))) << killed.err().toStdString();
        }
        killed.kill();
    }
    expectNoProcessOfTheRunAlive();

    makeFolder(QStringLiteral("after"));
    ProgramRun next({"export", QFile::encodeName(pathOf(QStringLiteral("after")))}, environment(), root());
    EXPECT_EQ(next.finish(), 0);
    EXPECT_EQ(next.err(), moment.importWhole ? kFinished : kUndone);
    EXPECT_EQ(next.out(), kExported);

    const Tree expected = !moment.importWhole ? hostBefore
                          : moment.deleteFirst ? hostAfterImportDeleting()
                                               : hostAfterImportKeeping();
    // The whole host app folder: also shows that no work folder, kept entry or journal is left.
    EXPECT_EQ(snapshot(hostApp()), expected);
    EXPECT_EQ(snapshot(pathOf(QStringLiteral("after/QLMaskPresetData"))), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Transfer, KilledImportTest,
    ::testing::Values(KillMoment{"CopyingMattesDeleting", true, nullptr, "backup/Mattes", false},
                      KillMoment{"CopyingPresetsKeeping", false, nullptr, "backup/Presets", false},
                      KillMoment{"CopiedDeleting", true, "import-copied", nullptr, false},
                      KillMoment{"KeepingAside", true, "import-kept-aside", nullptr, false},
                      KillMoment{"CommittedDeleting", true, "import-committed", nullptr, true},
                      KillMoment{"CommittedKeeping", false, "import-committed", nullptr, true},
                      KillMoment{"SwitchingDeleting", true, "import-switching", nullptr, true},
                      KillMoment{"SwitchingKeeping", false, "import-switching", nullptr, true},
                      KillMoment{"SwitchedDeleting", true, "import-switched", nullptr, true}),
    [](const ::testing::TestParamInfo<KillMoment>& row) { return std::string(row.param.name); });

TEST_F(InterruptedRunTest, KilledExportLeavesOnlyAHiddenPartialFolderThatTheNextExportRemoves)
{
    const QString dest = makeFolder(QStringLiteral("dest"));
    {
        ProgramRun killed({"export", QFile::encodeName(dest)},
                          environment({{"QL_MASK_PRESET_STOP_AT", "export-copied"}}), root());
        ASSERT_TRUE(killed.waitForStop());
        killed.kill();
    }
    const QStringList left = QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.first().startsWith(QStringLiteral(".QLMaskPresetData-partial-"))) << left.first().toStdString();

    // An import of such a folder finds nothing to import, rather than reporting success.
    ProgramRun import({"import", QFile::encodeName(dest)}, environment(), root());
    EXPECT_EQ(import.finish(), 1);

    ProgramRun next({"export", QFile::encodeName(dest)}, environment(), root());
    EXPECT_EQ(next.finish(), 0);
    EXPECT_EQ(next.out(), kExported);
    EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("QLMaskPresetData")});
    EXPECT_EQ(snapshot(pathOf(QStringLiteral("dest/QLMaskPresetData"))), hostBefore);
}

TEST_F(InterruptedRunTest, CopyEndedBySigintIsAFailureAndLosesNothing)
{
    for (const bool deleteFirst : {true, false}) {
        SCOPED_TRACE(deleteFirst ? "deleting first" : "keeping");
        ProgramRun run(importArguments(deleteFirst), environment({{"QL_TEST_INT_CP", "backup/Presets"}}), root());
        EXPECT_EQ(run.finish(), 1);
        EXPECT_EQ(run.out(), QString());
        EXPECT_EQ(run.err(), kCopyFailed);
        EXPECT_EQ(snapshot(hostApp()), hostBefore);
    }
}

TEST_F(InterruptedRunTest, SecondRunWhileOneIsLiveIsRefusedAndTouchesNothing)
{
    ProgramRun first(importArguments(true), environment({{"QL_MASK_PRESET_STOP_AT", "import-copied"}}), root());
    ASSERT_TRUE(first.waitForStop());
    const QString dest = makeFolder(QStringLiteral("dest"));
    const Tree hostWhileStopped = snapshot(hostApp());
    const Tree sourceBefore = snapshot(pathOf(QStringLiteral("backup")));

    const QList<QList<QByteArray>> others{{"export", QFile::encodeName(dest)}, importArguments(true), importArguments(false)};
    for (const QList<QByteArray>& arguments : others) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        ProgramRun second(arguments, environment(), root());
        EXPECT_EQ(second.finish(), 1);
        EXPECT_EQ(second.out(), QString());
        EXPECT_EQ(second.err(), kBusy);
    }
    EXPECT_EQ(snapshot(dest), Tree());
    EXPECT_EQ(snapshot(hostApp()), hostWhileStopped);

    first.resume();
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(first.out(), kImported);
    EXPECT_EQ(snapshot(hostApp()), hostAfterImportDeleting());
    EXPECT_EQ(snapshot(pathOf(QStringLiteral("backup"))), sourceBefore);
}

TEST_F(InterruptedRunTest, LegacyKeptFolderIsPutBack)
{
    // The earlier version was killed during the copy: the originals sit in its kept folder and the
    // host folder holds part of the import.
    const QString kept = hostApp() + QStringLiteral("/.Mattes-kept-Ab12Cd");
    ASSERT_TRUE(QDir().mkpath(kept));
    ASSERT_TRUE(QDir().rename(hostMattes() + QStringLiteral("/m1"), kept + QStringLiteral("/m1")));
    ASSERT_TRUE(QDir().rename(hostMattes() + QStringLiteral("/Portrait"), kept + QStringLiteral("/Portrait")));
    lay(hostMattes(), {{QStringLiteral("m1"), "half of a new mask"}});

    ProgramRun next({"export", QFile::encodeName(makeFolder(QStringLiteral("dest")))}, environment(), root());
    EXPECT_EQ(next.finish(), 0);
    EXPECT_EQ(next.err(), kUndone);
    EXPECT_EQ(snapshot(hostApp()), standardHostTree());
}

}  // namespace
}  // namespace transfertest
