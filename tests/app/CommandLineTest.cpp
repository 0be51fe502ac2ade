// The command line, run as the real executable with HOME pointing into a temporary folder and
// with no display: a window-system application object would abort on the unknown platform.
#include "CommandLineRun.h"
#include "TransferScenarios.h"

#include <gtest/gtest.h>

namespace transfertest {
namespace {

class CommandLineTest : public TransferTest {
protected:
    Finished run(const QStringList& arguments) { return runCommandLine(arguments, home().isEmpty() ? root() : home(), root()); }
};

QString lines(const Told& told)
{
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
    const Finished result = run({QStringLiteral("export"), pathOf(QStringLiteral("dest"))});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QString());
    EXPECT_EQ(result.err, lines(kHostFoldersMissing));
    EXPECT_EQ(snapshot(pathOf(QStringLiteral("dest"))), Tree());
}

TEST_F(CommandLineTest, HelpAndVersionNeedNoHostFolders)
{
    const Finished help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("export DEST [--verify] | import SRC [--delete-first] [--verify | --dry-run [--list]] | verify FOLDER"))) << help.out.toStdString();
    EXPECT_EQ(help.err, QString());

    const Finished version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("ql-mask-preset %1\n").arg(QStringLiteral(BRENVO_EXPECTED_VERSION)));
}

struct BadUsage {
    const char* name;
    QStringList arguments;
    QString problem;
};

std::ostream& operator<<(std::ostream& stream, const BadUsage& row)
{
    return stream << row.name;
}

class CommandLineBadUsageTest : public CommandLineTest, public ::testing::WithParamInterface<BadUsage> {};

TEST_P(CommandLineBadUsageTest, ExitsWithTwoAndTouchesNothing)
{
    prepareHome(QStringLiteral("home"));
    makeFolder(QStringLiteral("dest"));
    lay(pathOf(QStringLiteral("backup")), standardSourceTree());
    const Tree before = snapshot(root());
    const Finished result = run(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, QString());
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("ql-mask-preset: ") + GetParam().problem)) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Usage:")));
    EXPECT_EQ(snapshot(root()), before);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineBadUsageTest,
    ::testing::Values(
        BadUsage{"UnknownCommand", {QStringLiteral("backup"), QStringLiteral("dest")}, QStringLiteral("unknown command \"backup\"")},
        BadUsage{"OptionAlone", {QStringLiteral("--delete-first")}, QStringLiteral("no command given")},
        BadUsage{"ExportWithoutFolder", {QStringLiteral("export")}, QStringLiteral("export takes exactly one folder")},
        BadUsage{"ImportWithTwoFolders", {QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("dest")},
                 QStringLiteral("import takes exactly one folder")},
        BadUsage{"ExportWithDeleteFirst", {QStringLiteral("export"), QStringLiteral("dest"), QStringLiteral("--delete-first")},
                 QStringLiteral("--delete-first belongs to import")},
        BadUsage{"ExportWithDryRun", {QStringLiteral("export"), QStringLiteral("dest"), QStringLiteral("--dry-run")},
                 QStringLiteral("--dry-run belongs to import")},
        BadUsage{"ListWithoutDryRun", {QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--list")},
                 QStringLiteral("--list belongs to --dry-run")},
        BadUsage{"VerifyWithoutFolder", {QStringLiteral("verify")}, QStringLiteral("verify takes exactly one folder")},
        BadUsage{"UnknownOption", {QStringLiteral("import"), QStringLiteral("backup"), QStringLiteral("--force")},
                 QStringLiteral("Unknown option 'force'")}),
    [](const ::testing::TestParamInfo<BadUsage>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace transfertest
