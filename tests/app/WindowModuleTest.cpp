// The window as a module of the real program: the command line never loads a window library (nor
// one the library opens at its first use), the window loads the module from beside the program's
// libraries, and a module that is missing or broken is told on standard error with status 1.
#include "CommandLineRun.h"
#include "TransferScenarios.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

const QString kModule = QStringLiteral(QL_MASK_PRESET_WINDOW_MODULE);

// Libraries of the window system, of which a command-line run must load none.
const QStringList kWindowLibraries = {QStringLiteral("libQt6Gui"),
                                      QStringLiteral("libQt6Widgets"),
                                      QStringLiteral("libQt6Svg"),
                                      QStringLiteral("libbrenvo_widgets"),
                                      QStringLiteral("libX11"),
                                      QStringLiteral("libxcb"),
                                      QStringLiteral("libEGL"),
                                      QStringLiteral("libGL"),
                                      QStringLiteral("ql-mask-preset-window")};
// Libraries the library opens only when an operation first needs them, of which neither run maps
// any either.
const QStringList kFirstUseLibraries = {QStringLiteral("libarchive"), QStringLiteral("libgio"),
                                        QStringLiteral("libgobject"), QStringLiteral("libcurl")};

class WindowModuleTest : public TransferTest {
protected:
    // The environment of a run whose dynamic loader writes what it loads into root()/ld-debug.PID.
    QProcessEnvironment tracedEnvironment()
    {
        QProcessEnvironment environment = commandLineEnvironment(home().isEmpty() ? root() : home());
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        environment.insert(QStringLiteral("LD_DEBUG_OUTPUT"), pathOf(QStringLiteral("ld-debug")));
        return environment;
    }

    // What the dynamic loader wrote, of every traced process so far.
    [[nodiscard]] QString loaderLog() const
    {
        QString log;
        const QDir folder(root());
        for (const QString& name : folder.entryList({QStringLiteral("ld-debug.*")}, QDir::Files))
            log += QString::fromUtf8(testsupport::readWholeFile(folder.filePath(name)).value_or(QByteArray()));
        return log;
    }
};

TEST_F(WindowModuleTest, CommandLineLoadsNoWindowLibrary)
{
    prepareHome(QStringLiteral("home"));
    const Finished exported = runCommandLine({QStringLiteral("export"), QStringLiteral("dest")}, home(), root());
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();

    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--version")},
          QStringList{QStringLiteral("verify"), QStringLiteral("dest/QLMaskPresetData")}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        for (const QString& name : QDir(root()).entryList({QStringLiteral("ld-debug.*")}, QDir::Files))
            ASSERT_TRUE(QFile::remove(pathOf(name)));
        const std::unique_ptr<QProcess> process = startCommandLine(arguments, tracedEnvironment(), root());
        const Finished result = finishCommandLine(*process);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

        const QString log = loaderLog();
        // The trace is there: it names what the command line does load.
        ASSERT_TRUE(log.contains(QStringLiteral("libbrenvo.so.1"))) << log.toStdString();
        ASSERT_TRUE(log.contains(QStringLiteral("libQt6Core.so.6"))) << log.toStdString();
        for (const QString& library : kWindowLibraries + kFirstUseLibraries)
            EXPECT_FALSE(log.contains(library)) << library.toStdString() << " loaded:\n" << log.toStdString();
    }
}

// The program without arguments on Qt's offscreen platform: the module is loaded, every symbol of
// it bound (its initialisation is called only then), and the window's libraries with it. The run
// is ended once that is seen; the window itself is the window tests' business.
TEST_F(WindowModuleTest, WindowLoadsTheModuleFromBesideTheProgram)
{
    prepareHome(QStringLiteral("home"));
    QProcessEnvironment environment = tracedEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const std::unique_ptr<QProcess> process = startCommandLine({}, environment, root());

    const QString moduleInitialised = QStringLiteral("calling init: ") + QFileInfo(kModule).canonicalFilePath();
    const QDeadlineTimer deadline(120000);
    while (!loaderLog().contains(moduleInitialised) && process->state() == QProcess::Running && !deadline.hasExpired())
        process->waitForFinished(50);
    const QString log = loaderLog();
    const bool stillRunning = process->state() == QProcess::Running;
    process->kill();
    process->waitForFinished(30000);
    ASSERT_TRUE(stillRunning) << process->readAllStandardError().toStdString();
    ASSERT_TRUE(log.contains(moduleInitialised)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("libQt6Widgets.so.6")));
    EXPECT_TRUE(log.contains(QStringLiteral("libbrenvo_widgets.so.1")));
}

// The dynamic symbols an object defines outright (code and data, not the weak copies of inline
// functions that every object using them has), demangled.
QStringList strongSymbols(const QString& object)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral("-C"), object});
    EXPECT_TRUE(nm.waitForFinished(60000));
    EXPECT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QStringList symbols;
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        // "ADDRESS TYPE NAME"
        const QString type = line.section(u' ', 1, 1);
        if (type == u"T" || type == u"D" || type == u"B" || type == u"R")
            symbols.append(line.section(u' ', 2));
    }
    return symbols;
}

// One transfer core in the process: the program exports its own, and the module, which calls into
// it, carries none of it.
TEST(WindowModuleSymbols, TheModuleCallsTheProgramsTransferCore)
{
    const QStringList program = strongSymbols(QStringLiteral(QL_MASK_PRESET_EXECUTABLE));
    EXPECT_FALSE(program.filter(QRegularExpression(QStringLiteral("^Transfer::exportInto\\("))).isEmpty());
    EXPECT_FALSE(program.filter(QRegularExpression(QStringLiteral("^Transfer::importFrom\\("))).isEmpty());
    const QStringList module = strongSymbols(kModule);
    EXPECT_TRUE(module.contains(QStringLiteral("windowMain"))) << module.join(u'\n').toStdString();
    EXPECT_EQ(module.filter(QRegularExpression(QStringLiteral("^Transfer::"))), QStringList());
}

struct BrokenModule {
    const char* name;
    // Lays out what lies where the module belongs (nothing, for a missing one).
    std::function<void(const QString& path)> place;
    QString told;  // in the message, after the module's path
};

void PrintTo(const BrokenModule& module, std::ostream* stream)
{
    *stream << module.name;
}

class BrokenModuleTest : public WindowModuleTest, public testing::WithParamInterface<BrokenModule> {};

// A copy of the program in a tree of its own, laid out as the build lays it out, with the module's
// place left empty or taken by something that is not the module.
TEST_P(BrokenModuleTest, IsToldInJapaneseWithStatusOne)
{
    const QFileInfo program(QStringLiteral(QL_MASK_PRESET_EXECUTABLE));
    const QString relativeModule = program.dir().relativeFilePath(kModule);
    const QString copy = pathOf(QStringLiteral("tree/bin/ql-mask-preset"));
    makeFolder(QStringLiteral("tree/bin"));
    ASSERT_TRUE(QFile::copy(program.filePath(), copy));
    const QString module = QDir::cleanPath(pathOf(QStringLiteral("tree/bin/")) + relativeModule);
    ASSERT_TRUE(module.startsWith(pathOf(QStringLiteral("tree/")))) << module.toStdString();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(module).path()));
    GetParam().place(module);

    QProcess process;
    QProcessEnvironment environment = commandLineEnvironment(root());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(copy, {});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(err.startsWith(
        QStringLiteral("ql-mask-preset: ウィンドウのモジュールを読み込めないため、ウィンドウを開けません: ") + module +
        QStringLiteral(": ") + GetParam().told))
        << err.toStdString();
    EXPECT_TRUE(
        err.endsWith(QStringLiteral("\nインストールし直すか、コマンドを指定してください（ql-mask-preset --help）\n")))
        << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Modules, BrokenModuleTest,
    testing::Values(BrokenModule{"Missing", [](const QString&) {}, QStringLiteral("ファイルがありません")},
                    BrokenModule{"NotALibrary",
                                 [](const QString& path) {
                                     QFile file(path);
                                     ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                     file.write("not a shared object\n");
                                 },
                                 QStringLiteral("file too short")},
                    // A module that loads but is not the window.
                    BrokenModule{"WithoutEntryPoint",
                                 [](const QString& path) {
                                     ASSERT_TRUE(QFile::copy(QStringLiteral(QL_MASK_PRESET_NOT_THE_WINDOW), path));
                                 },
                                 QStringLiteral("windowMain がありません")}),
    [](const testing::TestParamInfo<BrokenModule>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace transfertest
