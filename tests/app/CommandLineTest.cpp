// The command line, run as the real executable with HOME pointing into a temporary folder and
// with no display: a window-system application object would abort on the unknown platform.
#include "CommandLineRun.h"
#include "TransferScenarios.h"

#include "support/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

// Runs the executable as a separate process and checks its exit status, its two output streams and
// the file tree it leaves. The shared transfer scenarios are replayed through the command line,
// and further tests cover start-up checks, recovery, help, wrong usage and folder names that are
// not UTF-8. A typical test lays out folders, takes a snapshot, runs the program from the test's
// root and compares afterwards, so relative names are resolved against that root. Runs that need
// raw bytes or a particular environment go through runWithBytes. Status 0 means success, 1 a
// failed operation and 2 wrong usage.
class CommandLineTest : public TransferTest {
protected:
    // While home() is empty, as in tests that do not call prepareHome, the test's root serves as
    // HOME, so the real home folder of whoever runs the tests is left out of it.
    Finished run(const QStringList& arguments) { return runCommandLine(arguments, home().isEmpty() ? root() : home(), root()); }
};

QString lines(const Told& told)
{
    // A message with an empty second part gives one line, not a line followed by a blank one.
    return told.msg2.isEmpty() ? told.msg + u'\n' : told.msg + u'\n' + told.msg2 + u'\n';
}

class CommandLineScenarioTest : public CommandLineTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(CommandLineScenarioTest, RunsThroughTheCommandLine)
{
    const Scenario& scenario = GetParam();
    if (!arrangeScenario(scenario))
        GTEST_SKIP() << skipReason.toStdString();

    QStringList arguments{scenario.action == Action::Export ? QStringLiteral("export") : QStringLiteral("import"),
                          pathOf(scenario.chosen)};
    if (scenario.deleteFirst)
        arguments.append(QStringLiteral("--delete-first"));

    if (scenario.afterStartup) {
        // There is no "after start-up" on the command line: it meets the start-up check.
        scenario.afterStartup(*this);
        // Taken after the change, so the comparison proves that the run itself touched nothing.
        // The scenario's own messages and checks are passed over by the early return below, since
        // the run does not get that far.
        const Tree before = snapshot(root());
        const Finished result = run(arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, QString());
        EXPECT_EQ(result.err, lines(kHostFoldersMissing));
        EXPECT_EQ(snapshot(root()), before);
        return;
    }

    QString expectedOut;
    QString expectedErr;
    bool failed = false;
    // Failures are expected on standard error and the rest on standard output, each in the order
    // told. One failure is enough for status 1: a success followed by a failure puts one message
    // in each stream and still ends in 1.
    for (const Told& told : scenario.told) {
        (told.failure ? expectedErr : expectedOut) += lines(told);
        failed = failed || told.failure;
    }
    const Finished result = run(arguments);
    EXPECT_EQ(result.exitCode, failed ? 1 : 0);
    EXPECT_EQ(result.out, expectedOut);
    EXPECT_EQ(result.err, expectedErr);
    scenario.verify(*this);
}

INSTANTIATE_TEST_SUITE_P(Transfer, CommandLineScenarioTest, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& row) { return std::string(row.param.name); });

TEST_F(CommandLineTest, RelativeFolderIsTakenFromTheCurrentFolder)
{
    prepareHome(QStringLiteral("home"));
    makeFolder(QStringLiteral("dest"));
    const Tree host = snapshot(hostApp());
    const Finished result = run({QStringLiteral("export"), QStringLiteral("dest")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(snapshot(pathOf(QStringLiteral("dest/QLMaskPresetData"))), host);
}

TEST_F(CommandLineTest, MissingHostFoldersStopBeforeAnything)
{
    makeFolder(QStringLiteral("dest"));
    // prepareHome is not called, so HOME is the bare root, with no host folders in it.
    const Finished result = run({QStringLiteral("export"), pathOf(QStringLiteral("dest"))});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QString());
    EXPECT_EQ(result.err, lines(kHostFoldersMissing));
    EXPECT_EQ(snapshot(pathOf(QStringLiteral("dest"))), Tree());
}

TEST_F(CommandLineTest, FailedRecoveryStopsEveryCommandThatWouldFollow)
{
    prepareHome(QStringLiteral("home"));
    lay(pathOf(QStringLiteral("backup")), standardSourceTree());
    makeFolder(QStringLiteral("dest"));
    const QString journal = hostApp() + QStringLiteral("/.ql-mask-preset-journal");
    writeFile(QStringLiteral("garbled"), "not a journal");
    // writeFile takes a path below the root, so the garbled text is written there and then renamed
    // into place as the journal.
    ASSERT_TRUE(QFile::rename(pathOf(QStringLiteral("garbled")), journal));
    // The snapshot includes the garbled journal, so each command has to leave it as it is and the
    // next one meets the same obstacle.
    const Tree before = snapshot(root());
    // The commands that would just look, import --dry-run and verify, are in the list too: they
    // must refuse as well.
    const QList<QStringList> commands{{QStringLiteral("export"), pathOf(QStringLiteral("dest"))},
                                      {QStringLiteral("import"), pathOf(QStringLiteral("backup"))},
                                      {QStringLiteral("import"), pathOf(QStringLiteral("backup")), QStringLiteral("--dry-run")},
                                      {QStringLiteral("verify"), pathOf(QStringLiteral("backup"))}};
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(u' ').toStdString());
        const Finished result = run(command);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, QString());
        // After the log line that says why.
        EXPECT_TRUE(result.err.endsWith(QStringLiteral("前回中断された取り込みの後片付けができませんでした\n「%1」が残っています\n").arg(journal)))
            << result.err.toStdString();
        EXPECT_EQ(snapshot(root()), before);
    }
}

TEST_F(CommandLineTest, HelpAndVersionNeedNoHostFolders)
{
    const Finished help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, QString());
    // The program's own name in every usage line, never the path it was started by.
    for (const char* usage : {"  ql-mask-preset export DEST [--archive] [--verify] [--quiet]\n",
                              "  ql-mask-preset import SRC [--delete-first] [--verify] [--quiet]\n",
                              "  ql-mask-preset import SRC --dry-run [--delete-first] [--list]\n",
                              "  ql-mask-preset verify FOLDER\n", "  ql-mask-preset --help | --version\n"})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(usage))) << usage;
    EXPECT_FALSE(help.out.contains(QStringLiteral(QL_MASK_PRESET_EXECUTABLE)));
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("使い方:\n"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("終了ステータス:\n")));
    // The line break and the two spaces tie each number to the start of a line, and the space
    // after it keeps 1 from matching the line for 130.
    for (const char* status : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  130 "})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(status))) << status;

    const Finished version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("ql-mask-preset %1\n").arg(QStringLiteral(BRENVO_EXPECTED_VERSION)));
}

// Runs the program with arguments and a current folder given as bytes, which QProcess cannot pass.
struct BytesRun {
    int exitCode = -1;
    QString out;
    QString err;
};

BytesRun runWithBytes(const QString& home, const QList<QByteArray>& arguments, const QByteArray& workingFolder,
                      const QMap<QByteArray, QByteArray>& environment = {})
{
    QTemporaryDir outputs;
    QMap<QByteArray, QByteArray> variables{{"HOME", QFile::encodeName(home)}};
    // insert replaces keys that are already there, so a caller can override HOME as well as add
    // variables.
    variables.insert(environment);
    testsupport::ProgramRun run(QByteArrayLiteral(QL_MASK_PRESET_EXECUTABLE), arguments, variables, outputs.path(),
                                workingFolder);
    BytesRun result;
    // finish comes first, as the output is complete when the program has ended; both texts are
    // copied out before outputs removes its folder on return.
    result.exitCode = run.finish();
    result.out = run.out();
    result.err = run.err();
    return result;
}

bool existsAsBytes(const QByteArray& path)
{
    struct stat info{};
    // Asks the system with the raw bytes, since a QString path could not carry a byte such as 0xff
    // unchanged. lstat does not follow links, so a link to nothing counts as existing.
    return ::lstat(path.constData(), &info) == 0;
}

TEST_F(CommandLineTest, PathsThatAreNotUtf8AreTheFoldersNamed)
{
    prepareHome(QStringLiteral("home"));
    const QByteArray base = QFile::encodeName(root());
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so neither name survives being decoded
    // as UTF-8 into a QString.
    const QByteArray dest = base + "/bk\xff";
    const QByteArray current = base + "/cur\xfe";
    ASSERT_EQ(::mkdir(current.constData(), 0755), 0);

    // An absolute destination, and a relative one taken from a current folder that is not UTF-8.
    const BytesRun absolute = runWithBytes(home(), {"export", dest}, {});
    EXPECT_EQ(absolute.exitCode, 0) << absolute.err.toStdString();
    EXPECT_TRUE(existsAsBytes(dest + "/QLMaskPresetData/Mattes/m1"));
    // These three bytes are U+FFFD in UTF-8, the replacement character: the folder that would
    // appear if the name had been decoded and encoded again.
    EXPECT_FALSE(existsAsBytes(base + "/bk\xef\xbf\xbd"));
    const BytesRun relative = runWithBytes(home(), {"export", "out"}, current);
    EXPECT_EQ(relative.exitCode, 0) << relative.err.toStdString();
    EXPECT_TRUE(existsAsBytes(current + "/out/QLMaskPresetData/Presets/warm"));

    // And back in from the folder with the odd name.
    ASSERT_EQ(::unlink((dest + "/QLMaskPresetData/Mattes/m1").constData()), 0);
    const BytesRun imported = runWithBytes(home(), {"import", dest + "/QLMaskPresetData", "--delete-first"}, {});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    // m1 was removed from the exported copy while the host still had it, so its absence here
    // proves that the import ran and replaced the host tree.
    Tree expected = standardHostTree();
    expected.remove(QStringLiteral("Mattes/m1"));
    EXPECT_EQ(snapshot(hostApp()), expected);
}

TEST_F(CommandLineTest, NoArgumentsWithoutADisplayIsBadUsage)
{
    prepareHome(QStringLiteral("home"));
    // QT_QPA_PLATFORM is given empty too, so the run does not name a platform that could supply a
    // window without a display. With no arguments the program would open a window, and here it has
    // to answer with status 2.
    const BytesRun run = runWithBytes(home(), {}, {},
                                      {{"DISPLAY", QByteArray()}, {"WAYLAND_DISPLAY", QByteArray()}, {"QT_QPA_PLATFORM", QByteArray()}});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("ql-mask-preset: ディスプレイがないため、ウィンドウを開けません\n")))
        << run.err.toStdString();
}

TEST_F(CommandLineTest, EveryWayOfAskingForHelpOrTheVersionAnswers)
{
    // The answers to --help and --version serve as the reference, so the rows check that each
    // listed spelling gives the same text without repeating it here.
    const Finished help = run({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0);
    const Finished version = run({QStringLiteral("--version")});
    const struct {
        QStringList arguments;
        const Finished& answer;
    } rows[] = {
        {{QStringLiteral("-h")}, help},
        {{QStringLiteral("--help-all")}, help},
        {{QStringLiteral("export"), QStringLiteral("--help")}, help},  // whatever else is given
        {{QStringLiteral("frobnicate"), QStringLiteral("-h")}, help},
        {{QStringLiteral("-v")}, version},
        {{QStringLiteral("import"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("--version")}, version},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.join(u' ').toStdString());
        const Finished answered = run(row.arguments);
        EXPECT_EQ(answered.exitCode, 0);
        EXPECT_EQ(answered.out, row.answer.out);
        EXPECT_EQ(answered.err, QString());
    }
}

TEST_F(CommandLineTest, SourceFolderOfTwentyThousandEntriesImports)
{
    prepareHome(QStringLiteral("home"));
    const QString mattes = makeFolder(QStringLiteral("big/Mattes"));
    // Left empty, so the import has to clear the host's Presets; the last check looks for that.
    makeFolder(QStringLiteral("big/Presets"));
    constexpr int kEntries = 20000;
    for (int i = 0; i < kEntries; ++i) {
        const QByteArray path = QFile::encodeName(mattes) + "/mask-" + QByteArray::number(i) + ".qlm";
        // Each descriptor is closed before the next is opened, as 20000 open at once would pass
        // the usual limit per process.
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(descriptor, 0);
        ::close(descriptor);
    }
    const Finished result = run({QStringLiteral("import"), pathOf(QStringLiteral("big")), QStringLiteral("--delete-first")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Hidden must be listed, since the entry that --delete-first leaves in place has a hidden
    // name: 20000 imported files and that one make 20001.
    const QStringList host = QDir(hostMattes()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(host.size(), kEntries + 1);  // with the hidden host entry
    EXPECT_TRUE(host.contains(QStringLiteral("mask-19999.qlm")));
    EXPECT_TRUE(QDir(hostPresets()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

struct BadUsage {
    const char* name;
    QStringList arguments;
    QString problem;  // the first line, after "ql-mask-preset: "
};

std::ostream& operator<<(std::ostream& stream, const BadUsage& row)
{
    return stream << row.name;
}

class CommandLineBadUsageTest : public CommandLineTest, public ::testing::WithParamInterface<BadUsage> {};

// One line naming the problem, one pointing at the help; not the help itself, and nothing of Qt's.
TEST_P(CommandLineBadUsageTest, SaysWhatIsWrongInOneLineAndTouchesNothing)
{
    // The home, the backup and dest all exist, so a refusal can come from the arguments alone, and
    // a run that went ahead would show up in the tree.
    prepareHome(QStringLiteral("home"));
    makeFolder(QStringLiteral("dest"));
    lay(pathOf(QStringLiteral("backup")), standardSourceTree());
    const Tree before = snapshot(root());
    const Finished result = run(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, QString());
    EXPECT_EQ(result.err, QStringLiteral("ql-mask-preset: %1\n使い方は「ql-mask-preset --help」で表示できます\n")
                              .arg(GetParam().problem));
    EXPECT_EQ(snapshot(root()), before);
}

// The rows expect one problem each, worded exactly. In DashesEndTheOptions, for example, dest is
// the folder and --quiet after the dashes becomes a second one, so the complaint names --quiet as
// surplus and not as an option. EmptyFolderName passes an empty argument, which is not the same as
// leaving it out as in ExportWithoutFolder.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineBadUsageTest,
    ::testing::Values(
        BadUsage{"UnknownCommand", {QStringLiteral("frobnicate"), QStringLiteral("dest")},
                 QStringLiteral("「frobnicate」というコマンドはありません（export、import、verify のどれか）")},
        BadUsage{"OptionAlone", {QStringLiteral("--delete-first")},
                 QStringLiteral("コマンドを指定してください（export、import、verify のどれか）")},
        BadUsage{"ExportWithoutFolder", {QStringLiteral("export")},
                 QStringLiteral("export には書き出し先のフォルダを指定してください")},
        BadUsage{"ImportWithoutFolder", {QStringLiteral("import"), QStringLiteral("--dry-run")},
                 QStringLiteral("import には取り込むフォルダを指定してください")},
        BadUsage{"VerifyWithoutFolder", {QStringLiteral("verify")},
                 QStringLiteral("verify には比べるフォルダを指定してください")},
        BadUsage{"ImportWithTwoFolders", {QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("dest")},
                 QStringLiteral("import に指定できるフォルダは 1 つだけです（余分な「dest」）")},
        BadUsage{"EmptyFolderName", {QStringLiteral("export"), QString()},
                 QStringLiteral("export のフォルダの名前が空です")},
        BadUsage{"ExportWithDeleteFirst", {QStringLiteral("export"), QStringLiteral("dest"), QStringLiteral("--delete-first")},
                 QStringLiteral("--delete-first は import にだけ使えます")},
        BadUsage{"ExportWithDryRun", {QStringLiteral("export"), QStringLiteral("dest"), QStringLiteral("--dry-run")},
                 QStringLiteral("--dry-run は import にだけ使えます")},
        BadUsage{"ListWithoutDryRun", {QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--list")},
                 QStringLiteral("--list は --dry-run といっしょにだけ使えます")},
        BadUsage{"VerifyWithVerify", {QStringLiteral("verify"), QStringLiteral("dest"), QStringLiteral("--verify")},
                 QStringLiteral("--verify は export と import にだけ使えます")},
        BadUsage{"ImportWithArchive", {QStringLiteral("import"), QStringLiteral("backup.zip"), QStringLiteral("--archive")},
                 QStringLiteral("--archive は export にだけ使えます（import と verify は ZIP ファイルをそのまま受け付けます）")},
        BadUsage{"VerifyWithDryRun",
                 {QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--dry-run"), QStringLiteral("--verify")},
                 QStringLiteral("--verify と --dry-run はいっしょに使えません")},
        // Reported before anything else, even a request for help; Qt's parser would say "Unknown option".
        BadUsage{"UnknownOption", {QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--force")},
                 QStringLiteral("「--force」というオプションはありません")},
        BadUsage{"UnknownOptionBeforeHelp", {QStringLiteral("--bogus"), QStringLiteral("--help")},
                 QStringLiteral("「--bogus」というオプションはありません")},
        BadUsage{"OptionWithAValue", {QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--list=all")},
                 QStringLiteral("「--list=all」というオプションはありません")},
        // After "--" a word is a folder, however it begins.
        BadUsage{"DashesEndTheOptions", {QStringLiteral("export"), QStringLiteral("dest"), QStringLiteral("--"), QStringLiteral("--quiet")},
                 QStringLiteral("export に指定できるフォルダは 1 つだけです（余分な「--quiet」）")}),
    [](const ::testing::TestParamInfo<BadUsage>& row) { return std::string(row.param.name); });

TEST_F(CommandLineTest, AFolderAfterTheDashesMayBeginWithADash)
{
    prepareHome(QStringLiteral("home"));
    // Without the -- the word -dest would be read as options. It is still a relative name, so the
    // export lands in the folder -dest below the root.
    const Finished result = run({QStringLiteral("export"), QStringLiteral("--"), QStringLiteral("-dest")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(snapshot(pathOf(QStringLiteral("-dest/QLMaskPresetData"))), snapshot(hostApp()));
}

// named differs from destination when the obstacle is further up the path: for file/sub/dest it is
// file, the part that exists and is not a folder.
struct NotAFolder {
    const char* name;
    QString destination;  // below the test's folder
    QString named;        // the item the message names, below the test's folder
};

std::ostream& operator<<(std::ostream& stream, const NotAFolder& row)
{
    return stream << row.name;
}

class ExportIntoNotAFolderTest : public CommandLineTest, public ::testing::WithParamInterface<NotAFolder> {};

TEST_P(ExportIntoNotAFolderTest, SaysSoAndNamesIt)
{
    prepareHome(QStringLiteral("home"));
    writeFile(QStringLiteral("file"), "not a folder");
    // The link's target is not created, so nowhere exists as a name without being a folder. The
    // snapshot afterwards also shows that the export did not make missing to satisfy the link.
    makeLink(QStringLiteral("nowhere"), pathOf(QStringLiteral("missing")));
    const Tree before = snapshot(root());
    const Finished result = run({QStringLiteral("export"), GetParam().destination});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QString());
    // The destination is given relative to the root, but the message names the item by its full
    // path: typing nowhere gives the path of nowhere below the root.
    EXPECT_EQ(result.err, QStringLiteral("書き出し先がフォルダではありません\n"
                                         "「%1」はフォルダではありません。フォルダを指定してください\n")
                              .arg(pathOf(GetParam().named)));
    EXPECT_EQ(snapshot(root()), before);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, ExportIntoNotAFolderTest,
    ::testing::Values(NotAFolder{"AFile", QStringLiteral("file"), QStringLiteral("file")},
                      NotAFolder{"BelowAFile", QStringLiteral("file/sub/dest"), QStringLiteral("file")},
                      NotAFolder{"ALinkToNothing", QStringLiteral("nowhere"), QStringLiteral("nowhere")}),
    [](const ::testing::TestParamInfo<NotAFolder>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace transfertest
