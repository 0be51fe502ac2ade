// Tests of the shell runner: real /bin/sh runs of real child programs, their results, err texts
// and log lines.
#include "tool/Tool+Shell.h"

#include "platform/Log.h"
#include "platform/ShellQuoting.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

const QString childProgram = QStringLiteral(BRENVO_CHILD_PROGRAM);

// Replaces "CHILD" in a command line with the quoted path of the child program.
QString withChild(const QString& commandLine)
{
    if (commandLine.isNull())
        return {};
    QString line = commandLine;
    return line.replace(QStringLiteral("CHILD"), platform::quoteForShell(childProgram));
}

// Null and empty differ throughout these tests, so a plain == is not enough.
void expectSameText(const QString& actual, const QString& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(actual.isNull(), expected.isNull()) << (actual.isNull() ? "null" : "not null");
    if (!expected.isNull()) {
        EXPECT_EQ(actual.size(), expected.size());
        EXPECT_TRUE(actual == expected) << "starts: " << actual.left(80).toStdString();
    }
}

QString null() { return {}; }
QString text(const char* value) { return QString::fromUtf8(value); }
QString repeated(char character, qsizetype count) { return QString(count, QLatin1Char(character)); }

struct ShellCase {
    const char* name;
    QString commandLine;  // "CHILD" stands for the child program
    QString result;       // null: the result must be null
    QString err;          // what err must receive; null: err must be null
    bool errIsAnyText = false;  // a complaint of the shell or a utility: any text will do
};

TEST(SimpleShell, FollowsTheResultRules)
{
    constexpr qsizetype flood = 5 * 1024 * 1024;
    const ShellCase cases[] = {
        {"prints nothing", "true", text(""), text("")},
        {"one digit and a line feed", "printf '1\\n'", text("1\n"), text("")},
        {"failing status, nothing on standard error", "CHILD out partial exit 3", text("partial"), text("")},
        {"failing status, no output at all", "exit 7", text(""), text("")},
        {"both streams", "CHILD out done err warning", null(), text("warning")},
        {"copy from a missing source", "cp -r -f /nonexistent-brenvo-source /tmp/", null(), null(), true},
        {"shell syntax error", "if then", null(), null(), true},
        {"null command line", QString(), null(), null(), true},
        {"standard output not UTF-8", "CHILD out-invalid", null(), text("")},
        {"standard error not UTF-8", "CHILD out kept err-invalid", text("kept"), null()},
        {"non-ASCII UTF-8 output", "printf 'マスク\\n'", text("マスク\n"), text("")},
        {"flood on standard output", QStringLiteral("CHILD out-bytes %1").arg(flood), repeated('o', flood), text("")},
        {"flood on standard error, nothing on standard output", QStringLiteral("CHILD err-bytes %1").arg(flood),
         null(), repeated('e', flood)},
        {"flood on standard error before standard output", QStringLiteral("CHILD err-bytes %1 out late").arg(flood),
         null(), repeated('e', flood)},
        {"flood on standard output before standard error", QStringLiteral("CHILD out-bytes %1 err late").arg(flood),
         null(), text("late")},
        {"floods on both streams, interleaved", QStringLiteral("CHILD both-bytes %1").arg(flood), null(),
         repeated('e', flood)},
    };
    for (const ShellCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::LogCapture log;
        QString err = QStringLiteral("untouched");
        const QString result = Tool::simpleShell(withChild(testCase.commandLine), &err);
        expectSameText(result, testCase.result, "result");
        if (testCase.errIsAnyText)
            EXPECT_FALSE(err.isEmpty()) << "err must hold the complaint";
        else
            expectSameText(err, testCase.err, "err");
        expectSameText(Tool::simpleShell(withChild(testCase.commandLine)), testCase.result, "result without err");
        EXPECT_TRUE(log.messages().isEmpty()) << "an ordinary failure is not logged: "
                                              << log.messages().join(u'\n').toStdString();
    }
}

TEST(SimpleShell, RunsTheLineWithTheShellsQuotingAndExpansion)
{
    EXPECT_EQ(Tool::simpleShell(QStringLiteral("a='x  y'; printf '%s|' \"$a\" $a")), QStringLiteral("x  y|x|y|"));
    EXPECT_EQ(Tool::simpleShell(QStringLiteral("printf '%s\\n' /nonexistent-brenvo-*")),
              QStringLiteral("/nonexistent-brenvo-*\n"));
}

TEST(SimpleShell, ShellThatCannotStartIsLoggedWithTheCallStackAndLeavesErr)
{
    // One argument longer than the kernel accepts (128 KiB) makes the spawn itself fail.
    const QString tooLong = QStringLiteral("echo ") + QString(200 * 1024, u'x');
    platform::LogCapture log;
    QString err = QStringLiteral("untouched");

    EXPECT_TRUE(Tool::simpleShell(tooLong, &err).isNull());

    EXPECT_EQ(err, QStringLiteral("untouched"));
    const QStringList messages = log.messages();
    ASSERT_EQ(messages.size(), 1);
    const QString prefix = QStringLiteral("simpleShell Exception!!! (\"");
    EXPECT_TRUE(messages[0].startsWith(prefix)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("\")"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("shell_test"))) << "the frames name the running program";
    EXPECT_FALSE(messages[0].contains(u'\n')) << "one log line";
}

}  // namespace
