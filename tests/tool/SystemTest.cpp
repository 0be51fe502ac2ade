// Tests of the System topic: the version text, the report parsing on fixed reports from a stand-in
// hostinfo, and the project's real hostinfo program.
#include "tool/Tool+System.h"

#include "platform/system/Process.h"
#include "support/Sanitizers.h"
#include "support/TemporaryFolder.h"
#include "text/PrintQString.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <sys/utsname.h>

namespace {

// A path fixed at build time, used here only to run hostinfo over a fake /proc. The remaining
// tests call Tool and leave it to find the program.
const QString hostinfoProgram = QStringLiteral(BRENVO_HOSTINFO_PROGRAM);

TEST(OperatingSystemVersionString, IsTheReleaseNameThenTheKernel)
{
    const auto release = testsupport::readWholeFile(QStringLiteral("/etc/os-release"));
    if (!release)
        GTEST_SKIP() << "this machine has no /etc/os-release";
    // MultilineOption lets ^ and $ match at line breaks, so the entry is found wherever it stands
    // in the file. The quotes are optional and stay outside the capture: PRETTY_NAME="Some Linux
    // 12" gives Some Linux 12.
    const QRegularExpression prettyName(QStringLiteral("^PRETTY_NAME=\"?([^\"\\n]*)\"?$"),
                                        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = prettyName.match(QString::fromUtf8(*release));
    ASSERT_TRUE(match.hasMatch());
    struct utsname system {};
    ASSERT_EQ(::uname(&system), 0);

    // With the release name Some Linux 12 and the kernel Linux 6.1.0 the expected text is "Some
    // Linux 12, Linux 6.1.0".
    EXPECT_EQ(Tool::operatingSystemVersionString(),
              match.captured(1) + QStringLiteral(", ") + QString::fromUtf8(system.sysname) + u' ' +
                  QString::fromUtf8(system.release));
}

// Puts a shell script in the place of hostinfo, so that a test decides the report and the exit
// status. The report lies in a file of its own that the script prints with cat, so carriage
// returns, quotes and invalid bytes reach the parser without passing through shell quoting.
class HostinfoResultForKey : public testsupport::TemporaryFolderTest {
protected:
    // Makes the stand-in hostinfo one that prints report and ends with exitCode.
    void useReport(const QByteArray& report, int exitCode = 0)
    {
        writeFile(QStringLiteral("report"), report);
        const QString script = writeFile(
            QStringLiteral("libexec/hostinfo"),
            "#!/bin/sh\ncat \"$BRENVO_TEST_REPORT\"\nexit " + QByteArray::number(exitCode) + "\n");
        // The script is started as a program, which needs the execute bit, and its #! line needs
        // the read bit for the shell to load it.
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
        // On a second call in the same test, emplace destroys the earlier guard before it builds
        // the new one, so two guards for one variable do not overlap.
        folder_.emplace("BRENVO_LIBEXEC_DIR", QFile::encodeName(pathOf(QStringLiteral("libexec"))));
        reportPath_.emplace("BRENVO_TEST_REPORT", QFile::encodeName(pathOf(QStringLiteral("report"))));
    }

private:
    std::optional<testsupport::ScopedEnvironment> folder_;
    std::optional<testsupport::ScopedEnvironment> reportPath_;
};

TEST_F(HostinfoResultForKey, PicksTheFirstLineThatBeginsWithTheKey)
{
    const QString key = QStringLiteral("Processor type: ");
    // The rows fix the parsing rules: the first line that starts with the key wins, the comparison
    // is case-sensitive, and trailing blanks stay. The key is taken out wherever it occurs on that
    // line, so "Processor type: a, Processor type: b" gives "a, b". A failing exit status does not
    // discard the report, but a report that is not UTF-8 gives an empty result.
    const struct {
        const char* name;
        QByteArray report;
        QString key;
        QString result;
        int exitCode = 0;
    } cases[] = {
        {"value with blanks kept", "Kernel version:\nProcessor type: x86_64 (AMD EPYC)  \nX: 1\n", key,
         QStringLiteral("x86_64 (AMD EPYC)  ")},
        {"carriage returns", "A: 1\rProcessor type: arm64\rB: 2\r", key, QStringLiteral("arm64")},
        {"CR LF pairs", "A: 1\r\nProcessor type: arm64\r\nB: 2\r\n", key, QStringLiteral("arm64")},
        {"the key twice on a line", "Processor type: a, Processor type: b\n", key, QStringLiteral("a, b")},
        {"the key on two lines", "Processor type: first\nProcessor type: second\n", key, QStringLiteral("first")},
        {"the key inside a line only", "Old Processor type: x\n", key, QStringLiteral("")},
        {"a line that is just the key", "Processor type: \n", key, QStringLiteral("")},
        {"no line with the key", "Primary memory available: 8.00 gigabytes\n", key, QStringLiteral("")},
        {"an empty key", "Processor type: x\n", QStringLiteral(""), QStringLiteral("")},
        {"a case that differs", "processor type: x\n", key, QStringLiteral("")},
        {"a failing status with a report", "Processor type: x\n", key, QStringLiteral("x"), 1},
        {"a report that is not UTF-8", "Processor type: \xff\n", key, QStringLiteral("")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        useReport(testCase.report, testCase.exitCode);
        const QString result = Tool::hostinfoResultForKey(testCase.key);
        // A null QString compares equal to an empty one, so the comparison below would not notice
        // a null result.
        EXPECT_FALSE(result.isNull());
        EXPECT_EQ(result, testCase.result);
    }
}

TEST_F(HostinfoResultForKey, ProcessorTypeAndPrimaryMemoryTakeTheirLines)
{
    useReport("Processor type: riscv64 (U74)\nPrimary memory available: 7.75 gigabytes\n");
    EXPECT_EQ(Tool::processorType(), QStringLiteral("riscv64 (U74)"));
    EXPECT_EQ(Tool::primaryMemory(), QStringLiteral("7.75 gigabytes"));
}

TEST(Hostinfo, TheRealProgramGivesBothValues)
{
    // The lookup finds build/libexec/brenvo/hostinfo from this test's folder, build/bin.
    ASSERT_FALSE(qEnvironmentVariableIsSet("BRENVO_LIBEXEC_DIR"));
    struct utsname system {};
    ASSERT_EQ(::uname(&system), 0);
    const QString processor = Tool::processorType();
    // Only the machine name and the brackets are fixed, as in "x86_64 (...)"; the text between
    // them depends on the processor.
    EXPECT_TRUE(processor.startsWith(QString::fromUtf8(system.machine) + QStringLiteral(" ("))) << processor.toStdString();
    EXPECT_TRUE(processor.endsWith(u')')) << processor.toStdString();
    // Exactly two decimals are required: "7.75 gigabytes" matches, "8 gigabytes" does not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]{2} gigabytes$")).match(Tool::primaryMemory()).hasMatch())
        << Tool::primaryMemory().toStdString();
}

// Runs hostinfo with a small tmpfs over /proc, in a mount namespace of its own, after setup has
// laid out (or not) the files it reads there.
platform::ProcessRun hostinfoOverFakeProc(const QString& setup)
{
    platform::ProcessRequest request;
    // The separate mount namespace confines the tmpfs to the shell and the hostinfo it becomes, so
    // the machine's own /proc stays visible to other processes.
    request.program = QStringLiteral("/usr/bin/unshare");
    // The word after the -c script becomes $0, which passes the program path without quoting it
    // into the script. A non-empty setup must end in "&& " to join the chain; if the mount or a
    // setup command fails, exec is not reached.
    request.arguments = {QStringLiteral("--mount"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                         QStringLiteral("mount -t tmpfs -o size=64k brenvo-proc /proc && ") + setup +
                             QStringLiteral(" exec \"$0\""),
                         hostinfoProgram};
    return platform::runProcess(request);
}

TEST(Hostinfo, StillPrintsBothLinesWhenProcIsMissingOrOdd)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "mounting a tmpfs over /proc in a mount namespace needs root";
    if (testsupport::builtWithSanitizerRuntime)
        GTEST_SKIP() << "a sanitized hostinfo cannot run over a fake /proc: its sanitizer runtime reads the real one";
    // The odd files hold a model name line without a colon, a line of colons only, a MemTotal
    // without a number and a MemFree without a value.
    const struct {
        const char* name;
        QString setup;
    } cases[] = {
        {"no files", QString()},
        {"odd files", QStringLiteral("printf 'processor\\t: x\\nmodel name\\n\\n:::\\n' > /proc/cpuinfo && "
                                     "printf 'MemTotal: lots\\nMemFree\\n' > /proc/meminfo && ")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const platform::ProcessRun run = hostinfoOverFakeProc(testCase.setup);
        ASSERT_TRUE(run.status.ok()) << run.status.message.toStdString();
        // A failed mount stops the chain before hostinfo starts and leaves a nonzero status with
        // no standard output. A run that printed something and then failed is not skipped and
        // fails the check below.
        if (run.output.exitCode != 0 && run.output.standardOutput.isEmpty())
            GTEST_SKIP() << "cannot make a mount namespace here: " << run.output.standardError.toStdString();
        EXPECT_EQ(run.output.exitCode, 0);
        EXPECT_TRUE(run.output.standardError.isEmpty()) << run.output.standardError.toStdString();
        const QString report = QString::fromUtf8(run.output.standardOutput);
        struct utsname system {};
        ASSERT_EQ(::uname(&system), 0);
        // The newline in front of the label means that the line must follow another one in the
        // report. With no usable model name the brackets hold "unknown".
        EXPECT_TRUE(report.contains(QStringLiteral("\nProcessor type: ") + QString::fromUtf8(system.machine) +
                                    QStringLiteral(" (unknown)\n")))
            << report.toStdString();
        // Without /proc/meminfo the total comes from sysinfo.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\nPrimary memory available: [0-9]+\\.[0-9]{2} gigabytes\\n"))
                        .match(report)
                        .hasMatch())
            << report.toStdString();
    }
}

}  // namespace
