// The command line's progress line, Ctrl-C and --verify, through the real executable.
#include "CommandLineRun.h"
#include "TransferScenarios.h"

#include "platform/system/ShellQuoting.h"
#include "support/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

// Runs the real executable on a laid-out home folder and checks its progress line, its answer to
// Ctrl-C and what --verify does with a copy that differs. The shared fixture lays the home and a
// backup, then records the host tree, so a test can tell an untouched host from a switched one.
// Programs run through plain pipes, inside a pseudo-terminal made by script, or under ProgramRun,
// which holds them at a named stop point. In that last case the order is fixed: wait for the stop,
// interfere, resume, then read the result.
const QByteArray kEraseLine = QByteArrayLiteral("\r\x1b[K");

class CommandLineProgressTest : public TransferTest {
protected:
    void SetUp() override
    {
        prepareHome(QStringLiteral("home"));
        lay(pathOf(QStringLiteral("backup")), standardSourceTree());
        hostBefore = snapshot(hostApp());
    }

    // Joins the program and its arguments into one string, because script -c takes a single shell
    // command. Quoting each word separately keeps a path with a space or a quote in it as one
    // argument.
    [[nodiscard]] QString executableLine(const QStringList& arguments) const
    {
        QString line = platform::quoteForShell(QStringLiteral(QL_MASK_PRESET_EXECUTABLE));
        for (const QString& argument : arguments) line += u' ' + platform::quoteForShell(argument);
        return line;
    }

    // Entries an import or export leaves beside the host folders or in a destination while it runs.
    [[nodiscard]] QStringList workFoldersLeft() const
    {
        QStringList left = QDir(hostApp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeIf([](const QString& name) { return !name.contains(QStringLiteral("-import-")); });
        return left;
    }

    // Processes whose command line names something in this test's folder: the copies of a run.
    [[nodiscard]] int processesMentioningRoot() const
    {
        int count = 0;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile commandLine(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
            // Names that are not numbers, such as self, convert to 0 and are passed over, so no
            // process is counted twice through that link. A process that ends between the listing
            // and the open makes the open fail and is not counted.
            if (entry.toLongLong() > 0 && commandLine.open(QIODevice::ReadOnly) &&
                commandLine.readAll().contains(QFile::encodeName(root())))
                ++count;
        }
        return count;
    }
};

struct TerminalRow {
    const char* name;
    bool terminal;
    bool quiet;
    bool expectLine;
};

void PrintTo(const TerminalRow& row, std::ostream* stream)
{
    *stream << row.name;
}

class ProgressLineTest : public CommandLineProgressTest, public ::testing::WithParamInterface<TerminalRow> {};

TEST_P(ProgressLineTest, IsDrawnOnATerminalOnly)
{
    QStringList arguments{QStringLiteral("export"), QStringLiteral("dest")};
    if (GetParam().quiet)
        arguments.append(QStringLiteral("--quiet"));
    std::unique_ptr<QProcess> process;
    if (GetParam().terminal) {
        // script gives the program a pseudo-terminal and copies what it writes there to its own
        // standard output; -e passes on the program's exit status.
        process = std::make_unique<QProcess>();
        process->setProcessEnvironment(commandLineEnvironment(home()));
        process->setWorkingDirectory(root());
        process->start(QStringLiteral("script"), {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                                                  executableLine(arguments), QStringLiteral("/dev/null")});
    } else {
        process = startCommandLine(arguments, commandLineEnvironment(home()), root());
    }
    const Finished result = finishCommandLine(*process);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString() << result.out.toStdString();
    // On the pseudo-terminal both streams of the program arrive on script's standard output, while
    // through pipes they come apart; joining them lets the same checks serve both.
    const QString written = result.out + result.err;
    EXPECT_EQ(written.contains(QString::fromUtf8(kEraseLine + "コピー中")), GetParam().expectLine)
        << written.toStdString();
    EXPECT_EQ(written.contains(QStringLiteral("\x1b[K")), GetParam().expectLine);
    EXPECT_TRUE(written.contains(QStringLiteral("書き出しに成功しました")));
    EXPECT_EQ(snapshot(pathOf(QStringLiteral("dest/QLMaskPresetData"))), hostBefore);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ProgressLineTest,
                         ::testing::Values(TerminalRow{"Terminal", true, false, true},
                                           TerminalRow{"TerminalQuiet", true, true, false},
                                           TerminalRow{"Pipe", false, false, false}),
                         [](const ::testing::TestParamInfo<TerminalRow>& row) { return std::string(row.param.name); });

TEST_F(CommandLineProgressTest, CtrlCDuringAnImportLeavesTheOriginals)
{
    // Enough to copy for a while: Ctrl-C comes as soon as the first of it has landed.
    const QByteArray megabyte(1024 * 1024, 'm');
    for (int index = 0; index < 400; ++index) writeFile(QStringLiteral("backup/Mattes/Big/m%1").arg(index), megabyte);

    const std::unique_ptr<QProcess> process =
        startCommandLine({QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--delete-first")},
                         commandLineEnvironment(home()), root());
    // True once some work folder holds Mattes/Big, so the signal is sent during the copying and
    // not before the import has made anything to undo.
    const auto landed = [this] {
        for (const QString& work : workFoldersLeft()) {
            if (QDir(hostApp() + u'/' + work + QStringLiteral("/Mattes/Big")).exists())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(landed, 60000));
    // A positive process id signals that one process and not its group, so the program has to end
    // the copying processes itself; the count at the end of the test checks that.
    ASSERT_EQ(::kill(pid_t(process->processId()), SIGINT), 0);
    const Finished result = finishCommandLine(*process);

    // 130 is 128 plus 2, the number of SIGINT. The program must exit with it by its own doing,
    // since finishCommandLine reports a death by signal as -1.
    EXPECT_EQ(result.exitCode, 130);
    EXPECT_EQ(result.out, QString());
    EXPECT_EQ(result.err,
              QStringLiteral("キャンセルしています…\n取り込みをキャンセルしました\nマスク・プリセットは元のままです\n"));
    EXPECT_EQ(snapshot(hostApp()), hostBefore);
    EXPECT_EQ(workFoldersLeft(), QStringList());
    EXPECT_EQ(processesMentioningRoot(), 0);
}

// A stand-in for cp that copies and then lingers, as a long copy would, until a cancel ends it.
const QByteArray kLingeringCp = QByteArrayLiteral(
    "#!/bin/sh\n"
    "/bin/cp \"$@\" || exit 1\n"
    ": > \"$QL_TEST_CP_COPIED\"\n"
    "sleep 600\n");

TEST_F(CommandLineProgressTest, CtrlCOnATerminalStopsTheLineSaysSoOnceAndUndoesTheImport)
{
    const QString standIn = writeFile(QStringLiteral("standin/cp"), kLingeringCp);
    ASSERT_TRUE(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = commandLineEnvironment(home());
    environment.insert(QStringLiteral("PATH"),
                       pathOf(QStringLiteral("standin")) + u':' + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("QL_TEST_CP_COPIED"), pathOf(QStringLiteral("copied")));

    // script runs the program on a pseudo-terminal, and what is written to script's standard
    // input is typed there: "\x03" is Ctrl-C, which the terminal turns into SIGINT.
    QProcess terminal;
    terminal.setProcessEnvironment(environment);
    terminal.setWorkingDirectory(root());
    // With exec the program takes the place of the shell that script starts. Otherwise that shell
    // could stay in the foreground group, receive the Ctrl-C too and affect the exit status.
    terminal.start(QStringLiteral("script"),
                   {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                    QStringLiteral("exec ") + executableLine({QStringLiteral("import"), QStringLiteral("backup"),
                                                              QStringLiteral("--delete-first")}),
                    QStringLiteral("/dev/null")});
    ASSERT_TRUE(terminal.waitForStarted(30000));
    QByteArray shown;
    // Each read empties the process's buffer, so the pieces are gathered in shown. A text split
    // between two reads is still found, and one that came earlier counts at once.
    const auto waitToSee = [&](const QByteArray& text) {
        return QTest::qWaitFor(
            [&] {
                shown += terminal.readAllStandardOutput();
                return shown.contains(text);
            },
            60000);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(pathOf(QStringLiteral("copied"))); }, 60000));
    ASSERT_TRUE(waitToSee(kEraseLine + "コピー中")) << shown.toStdString();

    const QByteArray cancelling = QStringLiteral("キャンセルしています…").toUtf8();
    terminal.write("\x03");
    ASSERT_TRUE(waitToSee(cancelling)) << shown.toStdString();
    // A second Ctrl-C while the first is being carried out.
    terminal.write("\x03");
    ASSERT_TRUE(terminal.waitForFinished(60000));
    shown += terminal.readAllStandardOutput();

    EXPECT_EQ(terminal.exitCode(), 130) << shown.toStdString();
    EXPECT_EQ(shown.count(cancelling), 1) << shown.toStdString();
    // The line saying so replaces the progress line, which is not drawn again; the outcome follows.
    EXPECT_TRUE(shown.contains(kEraseLine + cancelling)) << shown.toStdString();
    const QByteArray afterwards = shown.mid(shown.indexOf(cancelling));
    EXPECT_FALSE(afterwards.contains("コピー中")) << shown.toStdString();
    // The terminal turns each newline into a carriage return and a newline, hence \r\n here and a
    // plain \n in the piped test.
    EXPECT_TRUE(afterwards.contains("取り込みをキャンセルしました\r\nマスク・プリセットは元のままです\r\n"))
        << shown.toStdString();
    EXPECT_EQ(snapshot(hostApp()), hostBefore);
    EXPECT_EQ(workFoldersLeft(), QStringList());
    EXPECT_EQ(processesMentioningRoot(), 0);
}

TEST_F(CommandLineProgressTest, CtrlCOnceTheSwitchHasBegunLetsTheImportFinish)
{
    const QTemporaryDir outputs;
    testsupport::ProgramRun run(QByteArrayLiteral(QL_MASK_PRESET_EXECUTABLE),
                                {"import", "backup", "--delete-first"},
                                {{"HOME", QFile::encodeName(home())}, {"QL_MASK_PRESET_STOP_AT", "import-committed"}},
                                outputs.path(), QFile::encodeName(root()));
    // Stopped with the journal written: Ctrl-C now waits for it to go on, and then changes nothing.
    ASSERT_TRUE(run.waitForStop());
    // Sent before resuming so that the signal is already pending when the program goes on. The
    // other way round, the import could end before the signal arrived and the test would prove
    // nothing.
    run.sendSignal(SIGINT);
    run.resume();

    EXPECT_EQ(run.finish(), 0) << run.err().toStdString();
    EXPECT_EQ(run.out(), QStringLiteral("取り込みに成功しました\n"));
    EXPECT_EQ(snapshot(hostApp()), hostAfterImportDeleting());
    EXPECT_EQ(workFoldersLeft(), QStringList());
}

struct ChangeAfterCopy {
    const char* name;
    QStringList arguments;
    const char* stopAt;
    // Changes what the copy was made from, once it is made.
    std::function<void(CommandLineProgressTest&)> change;
    QString err;
};

void PrintTo(const ChangeAfterCopy& row, std::ostream* stream)
{
    *stream << row.name;
}

class VerifyCopyTest : public CommandLineProgressTest, public ::testing::WithParamInterface<ChangeAfterCopy> {};

TEST_P(VerifyCopyTest, ADifferenceFailsTheRunWithNothingSwitched)
{
    QList<QByteArray> arguments;
    for (const QString& argument : GetParam().arguments) arguments.append(argument.toUtf8());
    const QTemporaryDir outputs;
    testsupport::ProgramRun run(QByteArrayLiteral(QL_MASK_PRESET_EXECUTABLE), arguments,
                                {{"HOME", QFile::encodeName(home())},
                                 {"QL_MASK_PRESET_STOP_AT", GetParam().stopAt},
                                 {"DISPLAY", QByteArray()},
                                 {"WAYLAND_DISPLAY", QByteArray()}},
                                outputs.path(), QFile::encodeName(root()));
    ASSERT_TRUE(run.waitForStop());
    // The edit has to fall between the copy and the comparison. Made sooner it would be copied as
    // well, and made later it would go unseen.
    GetParam().change(*this);
    // Taken anew because the export row edits the host itself, so hostBefore would no longer
    // match.
    Tree changedHost = snapshot(hostApp());
    // At the stop an import's work folder is still there, but it must be gone at the end, so its
    // entries are dropped from what is expected.
    changedHost.removeIf([](const auto& entry) { return entry.key().contains(QStringLiteral("-import-")); });
    run.resume();

    EXPECT_EQ(run.finish(), 1);
    EXPECT_EQ(run.out(), QString());
    EXPECT_TRUE(run.err().endsWith(GetParam().err)) << run.err().toStdString();
    EXPECT_EQ(snapshot(hostApp()), changedHost);
    EXPECT_EQ(workFoldersLeft(), QStringList());
    EXPECT_FALSE(QDir(pathOf(QStringLiteral("dest"))).exists(QStringLiteral("QLMaskPresetData")));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, VerifyCopyTest,
    ::testing::Values(
        ChangeAfterCopy{
            "Import",
            {QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--delete-first"),
             QStringLiteral("--verify")},
            "import-copied",
            [](CommandLineProgressTest& test) { test.writeFile(QStringLiteral("backup/Presets/warm"), "new presetS"); },
            QStringLiteral("取り込むファイルが元と一致しません\n違い: 1 件。マスク・プリセットは元のままです\n")},
        ChangeAfterCopy{
            "Export",
            {QStringLiteral("export"), QStringLiteral("dest"), QStringLiteral("--verify")},
            "export-copied",
            [](CommandLineProgressTest& test) {
                // writeFile takes a path below the root while hostMattes is absolute, so the root
                // and the slash after it are cut off: with a root of /tmp/t, six characters,
                // mid(7) turns /tmp/t/home/x into home/x.
                test.writeFile(test.hostMattes().mid(test.root().size() + 1) + QStringLiteral("/Portrait/added"),
                               "added");
            },
            QStringLiteral("書き出したファイルが元と一致しません\n違い: 1 件。書き出しは残していません\n")}),
    [](const ::testing::TestParamInfo<ChangeAfterCopy>& row) { return std::string(row.param.name); });

TEST_F(CommandLineProgressTest, VerifyPassesAGoodCopy)
{
    // The export goes first, because the import then replaces the host tree that its result is
    // compared with.
    const Finished exported =
        runCommandLine({QStringLiteral("export"), QStringLiteral("dest"), QStringLiteral("--verify")}, home(), root());
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_EQ(snapshot(pathOf(QStringLiteral("dest/QLMaskPresetData"))), hostBefore);

    const Finished imported = runCommandLine({QStringLiteral("import"), QStringLiteral("backup"),
                                              QStringLiteral("--delete-first"), QStringLiteral("--verify")},
                                             home(), root());
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.out, QStringLiteral("取り込みに成功しました\n"));
    EXPECT_EQ(snapshot(hostApp()), hostAfterImportDeleting());
}

}  // namespace
}  // namespace transfertest
