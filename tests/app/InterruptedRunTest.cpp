// The command line as a real process that is killed, interrupted, run twice at once, given bytes
// that are not UTF-8 or a full disk: the host folders must end as the originals or the whole
// import, and the next run must clean up after a killed one.
#include "TransferScenarios.h"

#include "transfer/HostFolders.h"
#include "transfer/Recovery.h"
#include "transfer/Transfer.h"

#include "transfer/FolderLock.h"

#include "support/NamedRow.h"
#include "support/ProgramRun.h"
#include "support/ScratchMount.h"
#include "support/Unwritable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

const QByteArray kProgram = QByteArrayLiteral(QL_MASK_PRESET_EXECUTABLE);
const QString kFinished = QStringLiteral("前回中断された取り込みを完了しました\n");
const QString kUndone = QStringLiteral("前回中断された取り込みを取り消しました\nマスク・プリセットは取り込み前の状態に戻っています\n");
const QString kBusy = QStringLiteral("別のエクスポートまたはインポートが実行中です\n終わってから再度実行してください\n");
const QString kExported = QStringLiteral("書き出しに成功しました\n「QLMaskPresetData」のフォルダ名で書き出しました\n");
const QString kImported = QStringLiteral("取り込みに成功しました\n");
const QString kCopyFailed = QStringLiteral("ファイルコピー失敗\n");

QString leftBehind(const QStringList& paths)
{
    return QStringLiteral("前回中断された取り込みの後片付けができませんでした\n「%1」が残っています\n")
        .arg(paths.join(QStringLiteral("」「")));
}

// Stands in for cp: before copying, it stops itself when its arguments hold $QL_TEST_STOP_CP, ends
// itself with SIGINT (writing nothing) when they hold $QL_TEST_INT_CP, and copies to the wrong
// place when they hold $QL_TEST_MISPLACE_CP.
const QByteArray kCpStandIn = QByteArrayLiteral(
    "#!/bin/sh\n"
    "case \"$*\" in *\"${QL_TEST_STOP_CP:-//none//}\"*) : > \"$QL_TEST_CP_STOPPED\"; kill -STOP $$;; esac\n"
    "case \"$*\" in *\"${QL_TEST_INT_CP:-//none//}\"*) kill -INT $$;; esac\n"
    // As GNU cp does when it cannot open the folder it copies into: the content lands in it, the
    // copied folder's own name nowhere, and it says nothing (the arguments: -r -f -H -T SRC TARGET).
    "case \"$*\" in *\"${QL_TEST_MISPLACE_CP:-//none//}\"*) exec /bin/cp -r -f -H -T \"$5\" \"${6%/*}\";; esac\n"
    "exec /bin/cp \"$@\"\n");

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

struct KillMoment : testsupport::NamedRow {
    bool deleteFirst;
    const char* stopAt;     // steps of the program's test hook (TestHook.h), or null
    const char* stopCpOn;   // or: the stand-in cp stops when its arguments hold this
    bool importWhole;       // the next run finds the whole import (else the originals)
};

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
        testsupport::ProgramRun killed(kProgram, importArguments(moment.deleteFirst), environment(variables), root());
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
    testsupport::ProgramRun next(kProgram, {"export", QFile::encodeName(pathOf(QStringLiteral("after")))}, environment(), root());
    EXPECT_EQ(next.finish(), 0);
    EXPECT_EQ(next.err(), moment.importWhole ? kFinished : kUndone);
    EXPECT_EQ(next.out(), kExported);

    const Tree expected = hostAfterKilledImport(moment.importWhole, moment.deleteFirst);
    // The whole host app folder: also shows that no work folder, kept entry or journal is left.
    EXPECT_EQ(snapshot(hostApp()), expected);
    EXPECT_EQ(snapshot(pathOf(QStringLiteral("after/QLMaskPresetData"))), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Transfer, KilledImportTest,
    ::testing::Values(KillMoment{{"CopyingMattesDeleting"}, true, nullptr, "backup/Mattes", false},
                      KillMoment{{"CopyingPresetsKeeping"}, false, nullptr, "backup/Presets", false},
                      KillMoment{{"CopiedDeleting"}, true, "import-copied", nullptr, false},
                      KillMoment{{"KeepingAside"}, true, "import-kept-aside", nullptr, false},
                      KillMoment{{"CommittedDeleting"}, true, "import-committed", nullptr, true},
                      KillMoment{{"CommittedKeeping"}, false, "import-committed", nullptr, true},
                      KillMoment{{"SwitchingDeleting"}, true, "import-switching", nullptr, true},
                      KillMoment{{"HostFileRemovedDeleting"}, true, "import-host-file-removed", nullptr, true},
                      KillMoment{{"SwitchingKeeping"}, false, "import-copied-not,import-switching", nullptr, true},
                      KillMoment{{"SwitchedDeleting"}, true, "import-switched", nullptr, true}),
    testsupport::RowName());

TEST_F(InterruptedRunTest, KilledExportLeavesOnlyAHiddenPartialFolderThatTheNextExportRemoves)
{
    const QString dest = makeFolder(QStringLiteral("dest"));
    {
        testsupport::ProgramRun killed(kProgram, {"export", QFile::encodeName(dest)},
                          environment({{"QL_MASK_PRESET_STOP_AT", "export-copied"}}), root());
        ASSERT_TRUE(killed.waitForStop());
        killed.kill();
    }
    const QStringList left = QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.first().startsWith(QStringLiteral(".QLMaskPresetData-partial-"))) << left.first().toStdString();

    // An import of such a folder finds nothing to import, rather than reporting success.
    testsupport::ProgramRun import(kProgram, {"import", QFile::encodeName(dest)}, environment(), root());
    EXPECT_EQ(import.finish(), 1);

    testsupport::ProgramRun next(kProgram, {"export", QFile::encodeName(dest)}, environment(), root());
    EXPECT_EQ(next.finish(), 0);
    EXPECT_EQ(next.out(), kExported);
    EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("QLMaskPresetData")});
    EXPECT_EQ(snapshot(pathOf(QStringLiteral("dest/QLMaskPresetData"))), hostBefore);
}

TEST_F(InterruptedRunTest, ExportTakesTheNameThatIsFreeWhenItsCopiesAreDone)
{
    // Another program makes the first name while the copies run: the export takes the next one,
    // says so, and leaves the other folder as it was.
    const QString dest = makeFolder(QStringLiteral("dest"));
    testsupport::ProgramRun run(kProgram, {"export", QFile::encodeName(dest)},
                                environment({{"QL_MASK_PRESET_STOP_AT", "export-copied"}}), root());
    ASSERT_TRUE(run.waitForStop());
    makeFolder(QStringLiteral("dest/QLMaskPresetData"));
    run.resume();
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.out(), QStringLiteral("書き出しに成功しました\n「QLMaskPresetData-2」のフォルダ名で書き出しました\n"));
    EXPECT_EQ(snapshot(pathOf(QStringLiteral("dest/QLMaskPresetData"))), Tree());
    EXPECT_EQ(snapshot(pathOf(QStringLiteral("dest/QLMaskPresetData-2"))), hostBefore);
}

TEST_F(InterruptedRunTest, CopyEndedBySigintIsAFailureAndLosesNothing)
{
    for (const bool deleteFirst : {true, false}) {
        SCOPED_TRACE(deleteFirst ? "deleting first" : "keeping");
        testsupport::ProgramRun run(kProgram, importArguments(deleteFirst), environment({{"QL_TEST_INT_CP", "backup/Presets"}}), root());
        EXPECT_EQ(run.finish(), 1);
        EXPECT_EQ(run.out(), QString());
        EXPECT_EQ(run.err(), kCopyFailed);
        EXPECT_EQ(snapshot(hostApp()), hostBefore);
    }
}

TEST_F(InterruptedRunTest, SecondRunWhileOneIsLiveIsRefusedAndTouchesNothing)
{
    testsupport::ProgramRun first(kProgram, importArguments(true), environment({{"QL_MASK_PRESET_STOP_AT", "import-copied"}}), root());
    ASSERT_TRUE(first.waitForStop());
    const QString dest = makeFolder(QStringLiteral("dest"));
    const Tree hostWhileStopped = snapshot(hostApp());
    const Tree sourceBefore = snapshot(pathOf(QStringLiteral("backup")));

    const QList<QList<QByteArray>> others{{"export", QFile::encodeName(dest)}, importArguments(true), importArguments(false)};
    for (const QList<QByteArray>& arguments : others) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        testsupport::ProgramRun second(kProgram, arguments, environment(), root());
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

TEST_F(InterruptedRunTest, FullDiskDuringAnImportLeavesEveryHostFileWhole)
{
    // The host folders on a disk of 1 MiB, with a same-named file that the import would replace
    // by one that does not fit.
    const testsupport::ScratchMount disk(pathOf(QStringLiteral("small")), "size=1m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    prepareHome(QStringLiteral("small"));
    lay(hostMattes(), {{QStringLiteral("big.bin"), QByteArray(100 * 1024, 'o')}});
    lay(pathOf(QStringLiteral("backup")), {{QStringLiteral("Mattes/big.bin"), QByteArray(2 * 1024 * 1024, 'n')}});
    const Tree before = snapshot(hostApp());
    for (const bool deleteFirst : {false, true}) {
        SCOPED_TRACE(deleteFirst ? "deleting first" : "keeping");
        testsupport::ProgramRun run(kProgram, importArguments(deleteFirst), environment(), root());
        EXPECT_EQ(run.finish(), 1);
        EXPECT_EQ(run.err(), kCopyFailed);
        EXPECT_EQ(snapshot(hostApp()), before);
    }
}

TEST_F(InterruptedRunTest, FullDiskDuringAnExportLeavesNothingNamedLikeAnExport)
{
    const QString dest = pathOf(QStringLiteral("small"));
    const testsupport::ScratchMount disk(dest, "size=1m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    lay(hostPresets(), {{QStringLiteral("big.bin"), QByteArray(2 * 1024 * 1024, 'p')}});
    testsupport::ProgramRun run(kProgram, {"export", QFile::encodeName(dest)}, environment(), root());
    EXPECT_EQ(run.finish(), 1);
    EXPECT_EQ(run.err(), kCopyFailed);
    EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(InterruptedRunTest, CleanupThatFailsAfterAGoodImportKeepsTheSuccessAndIsFinishedNextTime)
{
    testsupport::ProgramRun first(kProgram, importArguments(true),
                                  environment({{"QL_MASK_PRESET_STOP_AT", "import-switched"}}), root());
    ASSERT_TRUE(first.waitForStop());
    const QStringList work = QDir(hostApp()).entryList({QStringLiteral(".Mattes-import-*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(work.size(), 1);
    const QString mattesWork = hostApp() + u'/' + work.first();
    auto unwritable = std::make_unique<testsupport::ScopedUnwritable>(mattesWork);
    if (!unwritable->ok())
        GTEST_SKIP() << unwritable->reason().toStdString();
    first.resume();
    EXPECT_EQ(first.finish(), 0);
    // What was left, and where.
    EXPECT_EQ(first.out(), kImported + QStringLiteral("作業用フォルダ「%1」が削除できませんでした。次回の起動時に削除します\n")
                                           .arg(mattesWork));
    EXPECT_TRUE(QFileInfo::exists(mattesWork));

    unwritable.reset();
    testsupport::ProgramRun next(kProgram, {"export", QFile::encodeName(makeFolder(QStringLiteral("dest")))}, environment(), root());
    EXPECT_EQ(next.finish(), 0);
    EXPECT_EQ(next.err(), kFinished);
    EXPECT_EQ(snapshot(hostApp()), hostAfterImportDeleting());
}

TEST_F(InterruptedRunTest, JournalThatCannotBeReadLeavesAHalfSwitchedImportAsItIs)
{
    {
        testsupport::ProgramRun killed(kProgram, importArguments(true),
                                       environment({{"QL_MASK_PRESET_STOP_AT", "import-switching"}}), root());
        ASSERT_TRUE(killed.waitForStop()) << killed.err().toStdString();
        killed.kill();
    }
    expectNoProcessOfTheRunAlive();
    const QString journal = hostApp() + QStringLiteral("/.ql-mask-preset-journal");
    ASSERT_TRUE(QFileInfo::exists(journal));
    writeFile(QStringLiteral("garbled"), "not a journal");
    ASSERT_TRUE(QFile::remove(journal));
    ASSERT_TRUE(QFile::rename(pathOf(QStringLiteral("garbled")), journal));
    const Tree halfSwitched = snapshot(hostApp());

    // The export that would follow does not run: it would export a half-switched host.
    const QString dest = makeFolder(QStringLiteral("dest"));
    testsupport::ProgramRun next(kProgram, {"export", QFile::encodeName(dest)}, environment(), root());
    EXPECT_EQ(next.finish(), 1);
    EXPECT_EQ(next.out(), QString());
    // After the log line that says why.
    EXPECT_TRUE(next.err().endsWith(leftBehind({journal}))) << next.err().toStdString();
    EXPECT_EQ(snapshot(dest), Tree());
    // Neither finished nor undone: the kept originals and the staged copies are all still there.
    EXPECT_EQ(snapshot(hostApp()), halfSwitched);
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

    testsupport::ProgramRun next(kProgram, {"export", QFile::encodeName(makeFolder(QStringLiteral("dest")))}, environment(), root());
    EXPECT_EQ(next.finish(), 0);
    EXPECT_EQ(next.err(), kUndone);
    EXPECT_EQ(snapshot(hostApp()), standardHostTree());
}

TEST_F(InterruptedRunTest, CopyThatLandsElsewhereIsAFailure)
{
    struct Case {
        const char* name;
        QList<QByteArray> arguments;
        const char* misplaced;  // what the stand-in cp's arguments hold when it misplaces the copy
    };
    const QString dest = makeFolder(QStringLiteral("dest"));
    const Case cases[] = {{"export", {"export", QFile::encodeName(dest)}, "App/Presets"},
                          {"import keeping", importArguments(false), "backup/Mattes"},
                          {"import deleting", importArguments(true), "backup/Presets"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        testsupport::ProgramRun run(kProgram, row.arguments, environment({{"QL_TEST_MISPLACE_CP", row.misplaced}}), root());
        EXPECT_EQ(run.finish(), 1);
        EXPECT_EQ(run.out(), QString());
        EXPECT_TRUE(run.err().endsWith(kCopyFailed)) << run.err().toStdString();
        EXPECT_EQ(snapshot(dest), Tree());
        // Nothing merged into the host folders, no staging left beside them.
        EXPECT_EQ(snapshot(hostApp()), hostBefore);
    }
}

TEST_F(InterruptedRunTest, DeleteThatCannotBeUndoneStopsTheImportAndLeavesTheOriginalsForTheNextStart)
{
    // The first host entry is set aside, then the host folder takes no more changes: the delete
    // step fails, and what it set aside cannot go back either.
    testsupport::ProgramRun run(kProgram, importArguments(true), environment({{"QL_MASK_PRESET_STOP_AT", "import-kept-aside"}}), root());
    ASSERT_TRUE(run.waitForStop()) << run.err().toStdString();
    auto unwritable = std::make_unique<testsupport::ScopedUnwritable>(hostMattes());
    if (!unwritable->ok())
        GTEST_SKIP() << unwritable->reason().toStdString();
    run.resume();
    EXPECT_EQ(run.finish(), 1);
    EXPECT_EQ(run.out(), QString());
    EXPECT_TRUE(run.err().endsWith(QStringLiteral("ファイル削除失敗\n") + kCopyFailed)) << run.err().toStdString();
    const QStringList work = QDir(hostApp()).entryList({QStringLiteral(".Mattes-import-*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(work.size(), 1);
    EXPECT_EQ(QDir(hostApp() + u'/' + work.first() + QStringLiteral("/kept")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);

    unwritable.reset();
    testsupport::ProgramRun next(kProgram, {"export", QFile::encodeName(makeFolder(QStringLiteral("dest")))}, environment(), root());
    EXPECT_EQ(next.finish(), 0);
    EXPECT_EQ(next.err(), kUndone);
    EXPECT_EQ(snapshot(hostApp()), hostBefore);
}

struct FailedRecovery : testsupport::NamedRow {
    const char* stopAt;    // where the import is killed (with the delete step)
    const char* locked;    // what is then made unwritable: "host" (the host Mattes folder), or
                           // "kept" (the entries the import set aside)
    bool importWhole;      // once the fault is gone, the next run finishes (else undoes) the import
};

class FailedRecoveryTest : public InterruptedRunTest, public ::testing::WithParamInterface<FailedRecovery> {};

TEST_P(FailedRecoveryTest, StopsTheRunAndSaysWhatWasLeftWhere)
{
    const FailedRecovery& row = GetParam();
    {
        testsupport::ProgramRun killed(kProgram, importArguments(true), environment({{"QL_MASK_PRESET_STOP_AT", row.stopAt}}), root());
        ASSERT_TRUE(killed.waitForStop()) << killed.err().toStdString();
        killed.kill();
    }
    expectNoProcessOfTheRunAlive();
    const QStringList work = QDir(hostApp()).entryList({QStringLiteral(".Mattes-import-*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(work.size(), 1);
    const QString mattesWork = hostApp() + u'/' + work.first();
    auto unwritable = std::make_unique<testsupport::ScopedUnwritable>(
        std::string_view(row.locked) == "host" ? hostMattes() : mattesWork + QStringLiteral("/kept"));
    if (!unwritable->ok())
        GTEST_SKIP() << unwritable->reason().toStdString();
    const Tree mattesBefore = snapshot(hostMattes());
    const Tree mattesWorkBefore = snapshot(mattesWork);

    const QString dest = makeFolder(QStringLiteral("dest"));
    testsupport::ProgramRun next(kProgram, {"export", QFile::encodeName(dest)}, environment(), root());
    EXPECT_EQ(next.finish(), 1);
    EXPECT_EQ(next.out(), QString());
    EXPECT_TRUE(next.err().endsWith(leftBehind({mattesWork}))) << next.err().toStdString();
    EXPECT_EQ(snapshot(dest), Tree());
    // The Mattes side stays as the kill left it, for a later start.
    EXPECT_EQ(snapshot(hostMattes()), mattesBefore);
    EXPECT_EQ(snapshot(mattesWork), mattesWorkBefore);

    unwritable.reset();
    testsupport::ProgramRun later(kProgram, {"export", QFile::encodeName(dest)}, environment(), root());
    EXPECT_EQ(later.finish(), 0);
    EXPECT_EQ(later.err(), row.importWhole ? kFinished : kUndone);
    EXPECT_EQ(snapshot(hostApp()), row.importWhole ? hostAfterImportDeleting() : hostBefore);
}

INSTANTIATE_TEST_SUITE_P(Transfer, FailedRecoveryTest,
                         ::testing::Values(FailedRecovery{{"SwitchIntoAnUnwritableHostFolder"}, "import-committed", "host", true},
                                           FailedRecovery{{"PutBackFromAnUnwritableKeptFolder"}, "import-kept-aside", "kept", false}),
                         testsupport::RowName());

TEST_F(InterruptedRunTest, LockThatCannotBeTakenStopsTheStart)
{
    std::string whyNot;
    const QString strace = usableStrace(whyNot);
    if (strace.isEmpty())
        GTEST_SKIP() << whyNot;
    // The program's first flock is the start-up recovery's.
    const QString dest = makeFolder(QStringLiteral("dest"));
    testsupport::ProgramRun run(QFile::encodeName(strace),
                                {"-f", "-o", "/dev/null", "-E", sanitizerOptionsForATracedProgram(), "-e", "trace=flock", "-e",
                                 "inject=flock:error=EIO:when=1", kProgram, "export", QFile::encodeName(dest)},
                                environment(), root());
    EXPECT_EQ(run.finish(), 1);
    EXPECT_EQ(run.out(), QString());
    EXPECT_TRUE(run.err().endsWith(QStringLiteral("QuadraLoomのフォルダを使用できません\n「%1」を確認してください\n").arg(hostApp())))
        << run.err().toStdString();
    EXPECT_EQ(snapshot(dest), Tree());
    EXPECT_EQ(snapshot(hostApp()), hostBefore);
}

TEST_F(InterruptedRunTest, ImportWhereRenamesCannotRefuseToReplaceStillSwitchesWhole)
{
    // A file system without RENAME_NOREPLACE answers EINVAL: every move then looks before it
    // renames, and both imports end as they do elsewhere.
    std::string whyNot;
    const QString strace = usableStrace(whyNot);
    if (strace.isEmpty())
        GTEST_SKIP() << whyNot;
    for (const bool deleteFirst : {false, true}) {
        SCOPED_TRACE(deleteFirst ? "deleting first" : "keeping");
        // A fresh home each time, the host folders as they were before any import.
        prepareHome(deleteFirst ? QStringLiteral("home-deleting") : QStringLiteral("home-keeping"));
        QList<QByteArray> arguments{"-f", "-o", QFile::encodeName(pathOf(QStringLiteral("trace"))),
                                    "-E", sanitizerOptionsForATracedProgram(), "-e", "trace=renameat2",
                                    "-e", "inject=renameat2:error=EINVAL", kProgram};
        arguments += importArguments(deleteFirst);
        testsupport::ProgramRun run(QFile::encodeName(strace), arguments, environment(), root());
        EXPECT_EQ(run.finish(), 0) << run.err().toStdString();
        EXPECT_EQ(run.out(), kImported);
        EXPECT_EQ(snapshot(hostApp()), deleteFirst ? hostAfterImportDeleting() : hostAfterImportKeeping());
        const std::optional<QByteArray> traced = testsupport::readWholeFile(pathOf(QStringLiteral("trace")));
        ASSERT_TRUE(traced.has_value());
        EXPECT_TRUE(traced->contains("(INJECTED)"));
    }
}

TEST_F(InterruptedRunTest, StartRemovesJournalTemporariesOnlyWhileItHoldsTheLock)
{
    const QString temporary = hostApp() + QStringLiteral("/..ql-mask-preset-journal.Ab12Cd");
    const QString lookalike = hostApp() + QStringLiteral("/..ql-mask-preset-journal.Ab12Cd9");
    const QString dest = makeFolder(QStringLiteral("dest"));
    {
        // A live run holds the lock: a journal temporary may be the one it is writing.
        testsupport::ProgramRun live(kProgram, importArguments(false), environment({{"QL_MASK_PRESET_STOP_AT", "import-copied"}}), root());
        ASSERT_TRUE(live.waitForStop());
        writeFile(QStringLiteral("t"), "half a journal");
        ASSERT_TRUE(QFile::rename(pathOf(QStringLiteral("t")), temporary));
        writeFile(QStringLiteral("l"), "not ours");
        ASSERT_TRUE(QFile::rename(pathOf(QStringLiteral("l")), lookalike));
        testsupport::ProgramRun second(kProgram, {"export", QFile::encodeName(dest)}, environment(), root());
        EXPECT_EQ(second.finish(), 1);
        EXPECT_EQ(second.err(), kBusy);
        EXPECT_TRUE(QFileInfo::exists(temporary));
        live.kill();
    }
    testsupport::ProgramRun next(kProgram, {"export", QFile::encodeName(dest)}, environment(), root());
    EXPECT_EQ(next.finish(), 0);
    EXPECT_EQ(next.out(), kExported);
    EXPECT_EQ(next.err(), kUndone);  // the killed import's staging
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_TRUE(QFileInfo::exists(lookalike));
}

// Tells nothing to a user: keeps what the run said.
class RecordingConversation final : public Transfer::Conversation {
public:
    bool ask(const QString&, const QString&, const QString&, const QString&) override { return true; }
    void tell(Transfer::Outcome outcome, const QString& msg, const QString& msg2) override
    {
        told.append(msg + u'\n' + msg2 + u'\n');
        failed = failed || outcome == Transfer::Outcome::Failure;
    }
    void inform(const QString& msg, const QString& msg2) override { told.append(msg + u'\n' + msg2 + u'\n'); }

    QStringList told;
    bool failed = false;
};

TEST_F(InterruptedRunTest, RunThatFindsAnUnfinishedImportRefusesAndKeepsItsJournal)
{
    // A run killed once its journal was written, found by a run that started while it was live
    // (so its own recovery left it alone) and takes the lock after it died.
    {
        testsupport::ProgramRun killed(kProgram, importArguments(true),
                                       environment({{"QL_MASK_PRESET_STOP_AT", "import-committed"}}), root());
        ASSERT_TRUE(killed.waitForStop()) << killed.err().toStdString();
        killed.kill();
    }
    expectNoProcessOfTheRunAlive();
    const QString journal = hostApp() + QStringLiteral("/.ql-mask-preset-journal");
    const std::optional<QByteArray> journalBefore = testsupport::readWholeFile(journal);
    ASSERT_TRUE(journalBefore.has_value());
    QStringList left{journal};
    for (const QString& pattern : {QStringLiteral(".Mattes-import-*"), QStringLiteral(".Presets-import-*")}) {
        const QStringList work = QDir(hostApp()).entryList({pattern}, QDir::Dirs | QDir::Hidden);
        ASSERT_EQ(work.size(), 1);
        left.append(hostApp() + u'/' + work.first());
    }
    const Tree interrupted = snapshot(hostApp());

    const Transfer::HostFolders host = Transfer::hostFoldersOfCurrentUser();
    const QString dest = makeFolder(QStringLiteral("dest"));
    for (const bool importing : {true, false}) {
        SCOPED_TRACE(importing ? "import" : "export");
        RecordingConversation conversation;
        if (importing)
            Transfer::importFrom(pathOf(QStringLiteral("backup")), host, conversation);
        else
            Transfer::exportInto(dest, host, conversation);
        EXPECT_TRUE(conversation.failed);
        EXPECT_EQ(conversation.told, QStringList{leftBehind(left)});
        EXPECT_EQ(testsupport::readWholeFile(journal), journalBefore);
        EXPECT_EQ(snapshot(hostApp()), interrupted);
        EXPECT_EQ(snapshot(dest), Tree());
    }

    // A recovery waits while another run holds the lock, then finishes the import as its journal
    // says, and after that has nothing to do.
    const auto recover = [&host] {
        RecordingConversation conversation;
        return Transfer::recoverInterruptedRuns(host, conversation).outcome;
    };
    {
        const platform::FolderLock other = platform::FolderLock::tryTake(hostApp());
        ASSERT_EQ(other.state(), platform::FolderLock::State::Held);
        EXPECT_EQ(recover(), Transfer::RecoveryOutcome::Busy);
        EXPECT_EQ(snapshot(hostApp()), interrupted);
    }
    EXPECT_EQ(recover(), Transfer::RecoveryOutcome::Finished);
    EXPECT_EQ(snapshot(hostApp()), hostAfterImportDeleting());
    EXPECT_EQ(recover(), Transfer::RecoveryOutcome::NothingToDo);
}

}  // namespace
}  // namespace transfertest
