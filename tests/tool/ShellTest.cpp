// Tests of the shell runner: real /bin/sh runs of real child programs, their results, err texts
// and log lines.
#include "tool/Tool+Shell.h"

#include "platform/system/Log.h"
#include "platform/system/ShellQuoting.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <ostream>
#include <string>

#include <signal.h>

// Failures show the text, not its UTF-16 code units.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << (text.isNull() ? std::string("(null)") : '"' + text.toStdString() + '"');
}

namespace {

const QString childProgram = QStringLiteral(BRENVO_CHILD_PROGRAM);

// Replaces "CHILD" in a command line with the quoted path of the child program.
QString withChild(const QString& commandLine)
{
    // A null line stays null, so that the "null command line" case hands simpleShell a null and
    // not an empty text.
    if (commandLine.isNull())
        return {};
    QString line = commandLine;
    // Quoting keeps the path one shell word even if the build folder's name holds blanks or other
    // special characters.
    return line.replace(QStringLiteral("CHILD"), platform::quoteForShell(childProgram));
}

// Null and empty differ throughout these tests, so a plain == is not enough.
void expectSameText(const QString& actual, const QString& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(actual.isNull(), expected.isNull()) << (actual.isNull() ? "null" : "not null");
    if (!expected.isNull()) {
        // Sizes are compared first and the texts inside EXPECT_TRUE, because EXPECT_EQ would print
        // both texts in full and some of them are 5 MiB long. The message shows the first 80
        // characters.
        EXPECT_EQ(actual.size(), expected.size());
        EXPECT_TRUE(actual == expected) << "starts: " << actual.left(80).toStdString();
    }
}

QString null() { return {}; }
// text("") is empty but not null, which is how the tables below tell "printed nothing" from
// null().
QString text(const char* value) { return QString::fromUtf8(value); }
QString repeated(char character, qsizetype count) { return QString(count, QLatin1Char(character)); }

struct ShellCase {
    const char* name;
    QString commandLine;  // "CHILD" stands for the child program
    QString result;       // null: the result must be null
    QString err;          // what err must receive; null: err must be null
    // When set, the err field is ignored and err only has to be non-empty, since the wording
    // differs between shells and utilities.
    bool errIsAnyText = false;  // a complaint of the shell or a utility: any text will do
};

TEST(SimpleShell, FollowsTheResultRules)
{
    // 5 MiB is far more than a pipe holds, so a child blocks until its output is read. A runner
    // that read one stream to its end before the other would hang in the cases that flood both or
    // flood the one it reads last.
    constexpr qsizetype flood = 5 * 1024 * 1024;
    // The rules in this table: the exit status does not matter, so "partial" with status 3 is
    // returned. Readable text on standard error makes the result null, even when there is output.
    // Output that is not UTF-8 gives a null result, while standard error that is not UTF-8 gives a
    // null err and leaves the result alone.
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
        // A start value that no case expects shows that err is written in every case, even when it
        // receives only an empty text or null.
        QString err = QStringLiteral("untouched");
        const QString result = Tool::simpleShell(withChild(testCase.commandLine), &err);
        expectSameText(result, testCase.result, "result");
        if (testCase.errIsAnyText)
            EXPECT_FALSE(err.isEmpty()) << "err must hold the complaint";
        else
            expectSameText(err, testCase.err, "err");
        // The line runs a second time without err, because leaving out the pointer must not change
        // the result. Commands in the table therefore have to give the same outcome when repeated.
        expectSameText(Tool::simpleShell(withChild(testCase.commandLine)), testCase.result, "result without err");
        EXPECT_TRUE(log.messages().isEmpty()) << "an ordinary failure is not logged: "
                                              << log.messages().join(u'\n').toStdString();
    }
}

TEST(SimpleShell, RunsTheLineWithTheShellsQuotingAndExpansion)
{
    // The quoted "$a" stays one argument with both blanks, while the bare $a is split into x and
    // y. printf repeats its format for each argument, which gives "x  y|x|y|".
    EXPECT_EQ(Tool::simpleShell(QStringLiteral("a='x  y'; printf '%s|' \"$a\" $a")), QStringLiteral("x  y|x|y|"));
    // A pattern that matches no file is passed on as it stands, as sh does.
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

    // Here err keeps its old value, unlike in the runs where the shell did start; a caller can't
    // rely on err being set after a null result.
    EXPECT_EQ(err, QStringLiteral("untouched"));
    const QStringList messages = log.messages();
    ASSERT_EQ(messages.size(), 1);
    const QString prefix = QStringLiteral("simpleShell Exception!!! (\"");
    EXPECT_TRUE(messages[0].startsWith(prefix)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("\")"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("shell_test"))) << "the frames name the running program";
    EXPECT_FALSE(messages[0].contains(u'\n')) << "one log line";
}

TEST(SimpleShell, PipelineEndsQuietlyWhenTheRunningProgramIgnoresSigpipe)
{
    // Many programs ignore SIGPIPE; the shell must not inherit that, or `yes` would complain
    // about the broken pipe on standard error and turn a sound pipeline into a failure.
    struct sigaction ignore{};
    // The rest of the struct is zero: no flags and an empty signal mask. An ignored signal stays
    // ignored across exec, so the shell would inherit this setting unless the runner resets it.
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous{};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
    QString err;
    // head exits after one line, and the next write by `yes` meets a closed pipe. With SIGPIPE at
    // its default that ends `yes` silently; otherwise its complaint would make the result null.
    const QString result = Tool::simpleShell(QStringLiteral("yes | head -n 1"), &err);
    ::sigaction(SIGPIPE, &previous, nullptr);

    EXPECT_EQ(result, QStringLiteral("y\n"));
    EXPECT_EQ(err, QStringLiteral(""));
}

class SimpleMail : public testsupport::TemporaryFolderTest {
protected:
    // A "mail" first on PATH: the child program, which records what it is given.
    void SetUp() override
    {
        makeFolder(QStringLiteral("bin"));
        // The child program is reached under the name "mail" through a link, so the real mail
        // command is not run.
        makeLink(QStringLiteral("bin/mail"), childProgram);
        record_ = makeFolder(QStringLiteral("record"));
        // The folder goes in front of the old PATH instead of replacing it, so that the other
        // programs a command line needs are still found.
        path_.emplace("PATH", QFile::encodeName(pathOf(QStringLiteral("bin"))) + ':' + qgetenv("PATH"));
        recordFolder_.emplace("BRENVO_FAKE_MAIL_DIR", QFile::encodeName(record_));
    }

    [[nodiscard]] QList<QByteArray> recordedArguments() const
    {
        // Each argument is recorded with a NUL after it. If nothing was recorded, "?" is split
        // into one element, which removeLast drops, and the empty list matches no expected
        // arguments.
        const QByteArray recorded = testsupport::readWholeFile(record_ + QStringLiteral("/args")).value_or("?");
        QList<QByteArray> arguments = recorded.split('\0');
        arguments.removeLast();  // after the last argument's NUL
        return arguments;
    }
    [[nodiscard]] QByteArray recordedInput() const
    {
        // The substitute text keeps a mail that was never run apart from one that received empty
        // input.
        return testsupport::readWholeFile(record_ + QStringLiteral("/input")).value_or("no input recorded");
    }

    // Optional because the values depend on folders that SetUp has yet to create; both settings
    // last as long as the fixture.
    std::optional<testsupport::ScopedEnvironment> path_;
    std::optional<testsupport::ScopedEnvironment> recordFolder_;
    QString record_;
};

TEST_F(SimpleMail, PassesSubjectAndAddressAsOneArgumentEachAndTheBodyAsInput)
{
    struct MailCase {
        const char* name;
        QString body;
        QString subject;
        QString address;
    };
    // The subject and body hold characters that the shell, printf or echo would act on, such as
    // $HOME, `id`, %s and \c. They have to reach the mail program unchanged.
    const MailCase cases[] = {
        {"plain", text("Hello"), text("Report"), text("me@example.com")},
        {"shell characters in the subject", text("body"), text("say \"hi\" $HOME `id` $(id) it's"),
         text("me@example.com")},
        {"several lines, format and escape characters in the body", text("line 1\nline 2 %s %d \\n \\c $HOME\n"),
         text("Mattes"), text("o'neil@example.com")},
        {"empty body and subject", text(""), text(""), text("me@example.com")},
        {"address that looks like an option", text("body"), text("s"), text("-Sother=x@example.com")},
        {"non-ASCII", text("マスクを書き出しました"), text("書き出し * ?"), text("me@example.com")},
    };
    for (const MailCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::LogCapture log;

        Tool::simpleMail(testCase.body, testCase.subject, testCase.address);

        const QList<QByteArray> expected{"-s", testCase.subject.toUtf8(), "--", testCase.address.toUtf8()};
        EXPECT_EQ(recordedArguments(), expected);
        // One line feed is added whatever the body ends with: "Hello" arrives as "Hello\n", an
        // empty body as "\n".
        EXPECT_EQ(recordedInput(), testCase.body.toUtf8() + '\n');
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

TEST_F(SimpleMail, FailureOfTheMailCommandIsLogged)
{
    struct FailureCase {
        const char* name;
        const char* variable;
        QByteArray value;
    };
    const FailureCase cases[] = {
        {"mail complains", "BRENVO_FAKE_MAIL_FAIL", "1"},
        {"no mail program on PATH", "PATH", QFile::encodeName(makeFolder(QStringLiteral("empty")))},
    };
    for (const FailureCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Made anew in each pass, so one case's setting is gone before the next case begins. In
        // the second case it replaces the PATH that SetUp put in place.
        const testsupport::ScopedEnvironment environment(testCase.variable, testCase.value);
        platform::LogCapture log;

        Tool::simpleMail(text("body"), text("subject"), text("me@example.com"));

        EXPECT_EQ(log.messages(), QStringList{QStringLiteral("simpleMail err!!!")});
    }
}

class SimpleShellWithLauchPath : public testsupport::TemporaryFolderTest {};

TEST_F(SimpleShellWithLauchPath, SplitsTheArgumentTextAtEverySpace)
{
    struct LaunchCase {
        const char* name;
        QString argsStr;
        QString result;
    };
    // Splitting at n spaces gives n + 1 arguments: "args  x" has two, so an empty argument stands
    // between "args" and "x". Empty text is the exception and gives no arguments, not one empty
    // one. No shell is involved, so quotes, backslashes and * arrive literally.
    const LaunchCase cases[] = {
        {"two blanks in a row", text("args  x"), text("[args]\n[]\n[x]\n")},
        {"leading blank", text(" args"), text("[]\n[args]\n")},
        {"trailing blank", text("args a "), text("[args]\n[a]\n[]\n")},
        {"no quoting or escapes", text("args \"a b\" 'c' d\\ e *"),
         text("[args]\n[\"a]\n[b\"]\n['c']\n[d\\]\n[e]\n[*]\n")},
        {"empty text gives no arguments", text(""), text("")},
        {"null text gives no arguments", QString(), text("")},
        {"failing status", text("out done exit 3"), text("done")},
        {"standard error", text("out done err warning"), null()},
        {"standard output not UTF-8", text("out-invalid"), null()},
        {"standard error not UTF-8", text("out kept err-invalid"), text("kept")},
    };
    for (const LaunchCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::LogCapture log;
        // The result follows the rules of simpleShell: a failing status keeps the output, and
        // readable text on standard error makes it null.
        expectSameText(Tool::simpleShellWithLauchPath(childProgram, QString(), testCase.argsStr), testCase.result,
                       "result");
        EXPECT_TRUE(log.messages().isEmpty());
    }
}

TEST_F(SimpleShellWithLauchPath, RunsInTheGivenFolderWithTildeExpanded)
{
    const testsupport::ScopedEnvironment home("HOME", QFile::encodeName(root()));
    // The two blanks and the $x would be changed if a shell expanded the folder's name, so the
    // match shows that it is used literally after the "~".
    const QString folder = makeFolder(QStringLiteral("two  blanks $x"));

    EXPECT_EQ(Tool::simpleShellWithLauchPath(childProgram, QStringLiteral("~/two  blanks $x"), QStringLiteral("pwd")),
              folder + u'\n');
    EXPECT_EQ(Tool::simpleShellWithLauchPath(childProgram, folder, QStringLiteral("pwd")), folder + u'\n');
    // A null folder means the calling process's own current folder.
    EXPECT_EQ(Tool::simpleShellWithLauchPath(childProgram, QString(), QStringLiteral("pwd")),
              QDir::currentPath() + u'\n');
}

TEST_F(SimpleShellWithLauchPath, ProgramOrFolderThatCannotBeUsedGivesNullAndNoLogLine)
{
    const testsupport::ScopedEnvironment home("HOME", QFile::encodeName(root()));
    // With HOME at the test's root, "~/child" would lead to a working program if it were expanded.
    // The null result of that case therefore proves that the launch path is taken literally,
    // unlike the folder.
    makeLink(QStringLiteral("child"), childProgram);
    const QString plainFile = writeFile(QStringLiteral("plain"), "not a program");
    struct FailureCase {
        const char* name;
        QString launchPath;
        QString currentDirPath;
    };
    const FailureCase cases[] = {
        {"missing program", pathOf(QStringLiteral("missing")), QString()},
        {"launch path with \"~\" is not expanded", QStringLiteral("~/child"), QString()},
        {"file that is not executable", plainFile, QString()},
        {"empty launch path", text(""), QString()},
        {"null launch path", QString(), QString()},
        {"missing folder", childProgram, pathOf(QStringLiteral("missing"))},
        {"folder that is a file", childProgram, plainFile},
    };
    for (const FailureCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::LogCapture log;
        // The arguments "out x" would print "x" if the child ran, so null can only come from a
        // failed start.
        const QString result =
            Tool::simpleShellWithLauchPath(testCase.launchPath, testCase.currentDirPath, QStringLiteral("out x"));
        EXPECT_TRUE(result.isNull());
        // Unlike simpleShell, which logs a shell that cannot start, this function reports the
        // failure through null alone.
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

}  // namespace
