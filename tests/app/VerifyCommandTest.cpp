// "verify FOLDER" through the real executable: an export made by the command line, then changed.
#include "CommandLineRun.h"
#include "TransferScenarios.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

const QString kEqual = QStringLiteral("エクスポートはホストのデータと一致しています\n");

QString notEqual(int differences)
{
    return QStringLiteral("エクスポートはホストのデータと一致しません\n違い: %1 件\n").arg(differences);
}

// Exports a prepared host with the real executable, changes one side and runs verify on the
// result, checking exit status, standard output and standard error separately. The expected
// statuses are 0 for equal, 1 for differences or a failure of the system, and 2 for a folder that
// is no export. Tests that need an export folder call exportHost first; exported() then finds
// paths inside it.
class VerifyCommandTest : public TransferTest {
public:
    // Until prepareHome has run, home() is empty and root() is passed in its place. The wrapper is
    // a command with its options that starts the program, such as setpriv or strace.
    Finished run(const QStringList& arguments, const QStringList& wrapper = {})
    {
        return runCommandLine(arguments, home().isEmpty() ? root() : home(), root(), wrapper);
    }

    // A host with a link in it, exported by the command line into dest/QLMaskPresetData.
    void exportHost()
    {
        prepareHome(QStringLiteral("home"));
        // makeLink takes a path below root(), while hostMattes() is a full path; mid drops home()
        // and the slash after it, and home/ is put in front again.
        makeLink(QStringLiteral("home/") + hostMattes().mid(home().size() + 1) + QStringLiteral("/shared"),
                 QStringLiteral("m1"));
        const Finished exported = run({QStringLiteral("export"), QStringLiteral("dest")});
        // A failure here leaves only exportHost, and the calling test goes on.
        ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    }

    // Gives a full path for QFile, QDir and chmod, whereas writeFile and makeLink want one below
    // root(). An empty argument gives the export folder itself.
    [[nodiscard]] QString exported(const QString& relative) const
    {
        return pathOf(QStringLiteral("dest/QLMaskPresetData/") + relative);
    }
};

struct ExportChange {
    const char* name;
    std::function<void(VerifyCommandTest&)> apply;
    QString differences;  // the lines on standard output
};

void PrintTo(const ExportChange& change, std::ostream* stream)
{
    *stream << change.name;
}

class VerifyChangeTest : public VerifyCommandTest, public ::testing::WithParamInterface<ExportChange> {};

TEST_P(VerifyChangeTest, PrintsEachDifferenceAndExitsWithOne)
{
    exportHost();
    GetParam().apply(*this);
    // Taken after the change, so the comparison at the end shows that verify itself alters nothing
    // below root(), neither the host nor the export.
    const Tree before = snapshot(root());
    const Finished result = run({QStringLiteral("verify"), QStringLiteral("dest/QLMaskPresetData")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, GetParam().differences);
    // Counts the expected lines by their line feeds, so each of them has to end in one: two lines
    // give 違い: 2 件.
    EXPECT_EQ(result.err, notEqual(int(GetParam().differences.count(u'\n'))));
    EXPECT_EQ(snapshot(root()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Verify, VerifyChangeTest,
    ::testing::Values(
        ExportChange{"OneByteChanged",
                     [](VerifyCommandTest& test) {
                         // Has to keep the length of the host's m1, or the report would be about
                         // the size.
                         test.writeFile(QStringLiteral("dest/QLMaskPresetData/Mattes/m1"), "old masK");
                     },
                     QStringLiteral("内容が違います: Mattes/m1\n")},
        ExportChange{"HiddenFileChanged",
                     [](VerifyCommandTest& test) {
                         test.writeFile(QStringLiteral("dest/QLMaskPresetData/Presets/.host-hidden"),
                                        "host hidden presets");
                     },
                     QStringLiteral("大きさが違います: Presets/.host-hidden\n")},
        ExportChange{
            "FileMissing",
            [](VerifyCommandTest& test) { ASSERT_TRUE(QFile::remove(test.exported(QStringLiteral("Presets/warm")))); },
            QStringLiteral("エクスポートにありません: Presets/warm\n")},
        ExportChange{"FileExtra",
                     [](VerifyCommandTest& test) {
                         test.writeFile(QStringLiteral("dest/QLMaskPresetData/Mattes/Portrait/extra"));
                     },
                     QStringLiteral("エクスポートにだけあります: Mattes/Portrait/extra\n")},
        ExportChange{"LinkRetargeted",
                     [](VerifyCommandTest& test) {
                         ASSERT_TRUE(QFile::remove(test.exported(QStringLiteral("Mattes/shared"))));
                         test.makeLink(QStringLiteral("dest/QLMaskPresetData/Mattes/shared"),
                                       QStringLiteral("keep.qlm"));
                     },
                     QStringLiteral("リンク先が違います: Mattes/shared\n")},
        ExportChange{
            "HostChangedSinceTheExport",
            [](VerifyCommandTest& test) {
                // Changes the host instead of the export. The messages stay as seen from the
                // export: what the host lost is only in the export, and what it gained is missing
                // there. The removed folder counts as one line.
                ASSERT_TRUE(QDir(test.hostMattes() + QStringLiteral("/Portrait")).removeRecursively());
                test.writeFile(test.hostPresets().mid(test.root().size() + 1) + QStringLiteral("/cool"), "cool");
            },
            QStringLiteral("エクスポートにだけあります: Mattes/Portrait\nエクスポートにありません: Presets/cool\n")}),
    [](const ::testing::TestParamInfo<ExportChange>& row) { return std::string(row.param.name); });

TEST_F(VerifyCommandTest, AFreshExportIsEqual)
{
    exportHost();
    const Finished result = run({QStringLiteral("verify"), exported(QString())});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, kEqual);
    EXPECT_EQ(result.err, QString());
}

TEST_F(VerifyCommandTest, AFolderThatIsNoExportIsBadUsage)
{
    exportHost();
    // Mattes remains, so one missing folder of the two is enough for the refusal, though the
    // message names both.
    ASSERT_TRUE(QDir(exported(QStringLiteral("Presets"))).removeRecursively());
    const struct {
        QString folder;
        QString err;
    } rows[] = {
        {pathOf(QStringLiteral("missing")),
         QStringLiteral("検証するフォルダがありません\n") + pathOf(QStringLiteral("missing")) + u'\n'},
        {exported(QString()),
         QStringLiteral("エクスポートのフォルダではありません\n"
                        "選択したフォルダ内に「Mattes」「Presets」のフォルダが含まれていません\n")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder.toStdString());
        const Finished result = run({QStringLiteral("verify"), row.folder});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, QString());
        EXPECT_EQ(result.err, row.err);
    }
}

TEST_F(VerifyCommandTest, AnUnreadableFileIsReported)
{
    exportHost();
    const QString unreadable = exported(QStringLiteral("Mattes/Portrait/p"));
    // Only the file loses its permissions; its folder can still be listed, so the walk finds the
    // file and reading it fails.
    ASSERT_EQ(::chmod(QFile::encodeName(unreadable).constData(), 0), 0);
    QStringList wrapper;
    if (::geteuid() == 0) {
        // Root reads whatever the permission bits say; nobody does not. Nobody must reach the rest.
        ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        wrapper = {QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                   QStringLiteral("--clear-groups"), QStringLiteral("--")};
    }
    const Finished result = run({QStringLiteral("verify"), exported(QString())}, wrapper);
    // Where the switch to nobody does not work, the run says nothing about verify, so the test is
    // skipped and not failed.
    if (result.exitCode == -1 || result.err.contains(QStringLiteral("setpriv")))
        GTEST_SKIP() << "cannot run as nobody here: " << result.err.toStdString();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QStringLiteral("読み取れません: Mattes/Portrait/p\n"));
    EXPECT_EQ(result.err, notEqual(1));
}

TEST_F(VerifyCommandTest, StartsNoThreadWhereItMayRunOnOneProcessorOnly)
{
    // Enough files for the comparison to share them out among threads where it has processors.
    exportHost();
    for (int index = 0; index < 300; ++index) {
        const QString relative = QStringLiteral("Mattes/many/m%1").arg(index);
        // mid(6) drops Mattes from the relative path: Mattes/many/m0 leaves /many/m0, which goes
        // after the host's own folder. Both sides get the same bytes, so verify still finds them
        // equal.
        writeFile(hostMattes().mid(root().size() + 1) + relative.mid(6), QByteArray::number(index));
        writeFile(QStringLiteral("dest/QLMaskPresetData/") + relative, QByteArray::number(index));
    }
    std::string whyNot;
    const QString strace = usableStrace(whyNot);
    if (strace.isEmpty())
        GTEST_SKIP() << whyNot;
    const QString trace = pathOf(QStringLiteral("trace"));
    // Runs verify under strace and counts the clone and clone3 calls of the program and its
    // children. With -o the trace goes to a file, rewritten by each run, and stays out of the
    // program's standard error. One call can take two lines in the trace, so the checks below ask
    // only whether the count is zero.
    const auto threadsStarted = [&](const QStringList& affinity) {
        const Finished result =
            run({QStringLiteral("verify"), exported(QString())},
                affinity + QStringList{strace, QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), trace,
                                       QStringLiteral("-E"), QString::fromLatin1(sanitizerOptionsForATracedProgram()),
                                       QStringLiteral("-e"), QStringLiteral("trace=clone,clone3")});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, kEqual);
        QFile file(trace);
        // The -1 for a trace that cannot be opened fails both checks below, where 0 would pass the
        // second.
        return file.open(QIODevice::ReadOnly) ? file.readAll().count("clone") : -1;
    };
    // With every processor this test may use, at least two, helpers do start: the count can see
    // them. Then on the first of those processors alone.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) < 2)
        GTEST_SKIP() << "this test may run on one processor only: nothing to narrow";
    // Processor numbers need not begin at 0: with 4 to 7 allowed, first becomes 4. The loop ends
    // because at least two bits are set.
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    // This run has to come out above zero, or the zero of the next one would prove nothing.
    EXPECT_GT(threadsStarted({}), 0);
    EXPECT_EQ(threadsStarted({QStringLiteral("taskset"), QStringLiteral("-c"), QString::number(first)}), 0);
}

TEST_F(VerifyCommandTest, AnArchiveWithoutLibarchiveIsToldAsTheSystemsFailure)
{
    // With a libarchive that lacks what reading needs first on the loader's path, the archive is
    // sound but cannot be read here: verify and import say so in Japanese, with status 1, and the
    // host is left alone.
    prepareHome(QStringLiteral("home"));
    // Runs without the wrapper, so the archive is written with the usual libraries.
    const Finished exported = run({QStringLiteral("export"), QStringLiteral("dest"), QStringLiteral("--archive")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const QString archive = pathOf(QStringLiteral("dest/QLMaskPresetData.zip"));
    const Tree before = snapshot(hostApp());
    const QStringList withoutLibarchive{QStringLiteral("env"),
                                        QStringLiteral("LD_LIBRARY_PATH=") + QStringLiteral(BRENVO_INCOMPLETE_ARCHIVE_FOLDER)};
    for (const QString& command : {QStringLiteral("verify"), QStringLiteral("import")}) {
        SCOPED_TRACE(command.toStdString());
        const Finished result = run({command, archive}, withoutLibarchive);
        EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
        // The expected text ends at the opening bracket, so what follows it is left open.
        EXPECT_TRUE(result.err.contains(QStringLiteral("アーカイブを読み込めません\n"
                                                       "ZIP アーカイブを読むためのライブラリを使えません。"
                                                       "libarchive13 をインストールしてください（")))
            << result.err.toStdString();
        EXPECT_EQ(snapshot(hostApp()), before);
    }
}

TEST_F(VerifyCommandTest, MissingHostFoldersAreAReportedFailure)
{
    // No prepareHome here, so run passes root() as the home, and the test has laid only backup
    // below it. The backup is a complete source tree, which leaves the missing host folders as the
    // cause of the failure.
    lay(pathOf(QStringLiteral("backup")), standardSourceTree());
    const Finished result = run({QStringLiteral("verify"), pathOf(QStringLiteral("backup"))});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QString());
    EXPECT_EQ(result.err, kHostFoldersMissing.msg + u'\n' + kHostFoldersMissing.msg2 + u'\n');
}

}  // namespace
}  // namespace transfertest
