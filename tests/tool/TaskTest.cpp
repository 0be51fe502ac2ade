// Tests of the task runner: real runs of the child program, directly and without a shell, their
// statuses, outputs and log lines.
#include "tool/Tool+Task.h"

#include "platform/system/Log.h"
#include "support/TemporaryFolder.h"
#include "text/PrintQString.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString childProgram = QStringLiteral(BRENVO_CHILD_PROGRAM);

// These two build the two kinds of "nothing" that the tables tell apart: null() is a null QString,
// while text("") is empty but not null.
QString null() { return {}; }
QString text(const char* value) { return QString::fromUtf8(value); }

// Null and empty differ throughout these tests, so a plain == is not enough.
void expectSameText(const QString& actual, const QString& expected)
{
    EXPECT_EQ(actual.isNull(), expected.isNull()) << (actual.isNull() ? "null" : "not null");
    if (!expected.isNull()) {
        EXPECT_EQ(actual.size(), expected.size());
        // The comparison sits inside EXPECT_TRUE so that a mismatch prints at most 80 characters.
        // EXPECT_EQ would print both strings, which here can be megabytes long.
        EXPECT_TRUE(actual == expected) << "starts: " << actual.left(80).toStdString();
    }
}

int openDescriptorCount()
{
    // QDir::System is needed because descriptors may lead to pipes, sockets or devices, which
    // QDir::Files alone leaves out. The number is meant for comparing two calls, not as an exact
    // count.
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Points HOME at a fresh folder with a "sub" folder in it, so that the tests of "~" and of the
// default working folder do not depend on the real home.
class TaskTest : public testsupport::TemporaryFolderTest {
protected:
    void SetUp() override
    {
        home_ = makeFolder(QStringLiteral("home"));
        makeFolder(QStringLiteral("home/sub"));
        homeVariable_.emplace("HOME", QFile::encodeName(home_));
    }

    QString home_;

private:
    std::optional<testsupport::ScopedEnvironment> homeVariable_;
};

TEST_F(TaskTest, OutputTaskFollowsTheResultRules)
{
    // Far more than a pipe holds, so the child can finish only if its output is read while it
    // still runs. Waiting for its exit first would hang.
    constexpr qsizetype flood = 8 * 1024 * 1024;
    // Output is returned whatever the exit status, and only undecodable output gives null. The
    // child's "args" command prints its own name too, hence the leading [args]. The *, $HOME and ~
    // come back unchanged because no shell expands them, whereas a leading ~ in the working folder
    // is expanded.
    const struct {
        const char* name;
        QStringList args;
        QString currentPath;
        QString result;  // null: the result must be null
    } cases[] = {
        {"prints nothing", {}, QStringLiteral("/"), text("")},
        {"only standard error", {"err", "complaint"}, QStringLiteral("/"), text("")},
        {"status 1 with output", {"out", "partial", "exit", "1"}, QStringLiteral("/"), text("partial")},
        {"megabytes then a failing status", {"out-bytes", QString::number(flood), "exit", "3"}, QStringLiteral("/"),
         QString(flood, u'o')},
        {"not UTF-8", {"out-invalid"}, QStringLiteral("/"), null()},
        {"non-ASCII UTF-8", {"out", "マスク\n"}, QStringLiteral("/"), text("マスク\n")},
        {"blanks, quotes, * and $ as single arguments", {"args", "a  b", "", "'\"", "*", "$HOME", "~"},
         QStringLiteral("/"), text("[args]\n[a  b]\n[]\n['\"]\n[*]\n[$HOME]\n[~]\n")},
        {"~ alone as working folder", {"pwd"}, QStringLiteral("~"), home_ + u'\n'},
        {"~/sub as working folder", {"pwd"}, QStringLiteral("~/sub"), home_ + QStringLiteral("/sub\n")},
        {"an absolute working folder", {"pwd"}, root(), root() + u'\n'},
        {"empty working folder: the current one", {"pwd"}, text(""), QDir::currentPath() + u'\n'},
        {"null working folder: the current one", {"pwd"}, null(), QDir::currentPath() + u'\n'},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::LogCapture log;
        expectSameText(Tool::outputTaskWithCmd(childProgram, testCase.args, testCase.currentPath), testCase.result);
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

TEST_F(TaskTest, ShorterFormsRunInTheHomeFolder)
{
    EXPECT_EQ(Tool::outputTaskWithCmd(childProgram, {QStringLiteral("pwd")}), home_ + u'\n');
    const QString script = writeFile(QStringLiteral("pwd.sh"), "#!/bin/sh\npwd\n");
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_EQ(Tool::outputTaskWithCmd(script), home_ + u'\n');
    // The status form tells the folder by its status alone.
    const QString inHome = writeFile(QStringLiteral("in-home.sh"), "#!/bin/sh\n[ \"$(pwd)\" = \"$HOME\" ]\n");
    ASSERT_TRUE(QFile::setPermissions(inHome, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_TRUE(Tool::taskWithCmd(inHome));
    EXPECT_TRUE(Tool::taskWithCmd(inHome, {}));
    EXPECT_FALSE(Tool::taskWithCmd(inHome, {}, root()));
}

TEST_F(TaskTest, TaskReportsStatusZeroOnly)
{
    // In the signal row $$ is the shell's own process number, so the shell kills itself and leaves
    // no exit status. In the last row "sh" fills $0, which makes the text with quotes and the star
    // $1.
    const struct {
        const char* name;
        QString cmd;
        QStringList args;
        bool result;
    } cases[] = {
        {"status 0", childProgram, {"exit", "0"}, true},
        {"status 1", childProgram, {"exit", "1"}, false},
        {"status 255", childProgram, {"exit", "255"}, false},
        {"ended by a signal", QStringLiteral("/bin/sh"), {"-c", "kill -KILL $$"}, false},
        {"arguments arrive unchanged", QStringLiteral("/bin/sh"), {"-c", "[ \"$1\" = 'a \"b\" *' ]", "sh", "a \"b\" *"},
         true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::LogCapture log;
        EXPECT_EQ(Tool::taskWithCmd(testCase.cmd, testCase.args, QStringLiteral("/")), testCase.result);
        EXPECT_TRUE(log.messages().isEmpty()) << "a status is not logged";
    }
}

// Points one of this program's standard streams at a file for the life of the object.
class RedirectedStream {
public:
    // The dup of the original stream has to come before dup2 replaces it, or there would be
    // nothing to restore.
    RedirectedStream(int stream, const QString& path, int flags) : stream_(stream), saved_(::dup(stream))
    {
        // Text still buffered by stdio belongs to the old target; without the flush it would land
        // in the file.
        std::fflush(nullptr);
        // O_CLOEXEC keeps this extra descriptor out of child programs, while the copy made by dup2
        // does not carry the flag and is inherited. O_CREAT is not among the flags the tests pass,
        // so the file must already exist.
        const int file = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
        EXPECT_GE(file, 0);
        EXPECT_EQ(::dup2(file, stream), stream);
        ::close(file);
    }
    ~RedirectedStream()
    {
        // Flushing before the stream is switched back sends text buffered during the redirection
        // to the file.
        std::fflush(nullptr);
        ::dup2(saved_, stream_);
        ::close(saved_);
    }
    // A copy would restore the stream and close saved_ a second time.
    RedirectedStream(const RedirectedStream&) = delete;
    RedirectedStream& operator=(const RedirectedStream&) = delete;

private:
    int stream_;
    // Owned by this object: a duplicate of the original stream, closed by the destructor after the
    // stream is restored.
    int saved_;
};

TEST_F(TaskTest, TaskSharesAllThreeStandardStreams)
{
    const QString input = writeFile(QStringLiteral("input"), "from the terminal\n");
    const QString output = writeFile(QStringLiteral("output"));
    const QString error = writeFile(QStringLiteral("error"));
    bool result = false;
    {
        // The inner block ends the redirection before the checks run, so a failure message goes to
        // the real standard output and not into the file under test.
        RedirectedStream in(STDIN_FILENO, input, O_RDONLY);
        RedirectedStream out(STDOUT_FILENO, output, O_WRONLY);
        RedirectedStream err(STDERR_FILENO, error, O_WRONLY);
        result = Tool::taskWithCmd(childProgram, {QStringLiteral("err"), QStringLiteral("warned"), QStringLiteral("in")});
    }
    EXPECT_TRUE(result);
    // The child adds [eof] when its input ends, which shows that it read the file to its end. A
    // file that could not be read would give an empty optional and fail the comparison.
    EXPECT_EQ(testsupport::readWholeFile(output), QByteArray("from the terminal\n[eof]"));
    EXPECT_EQ(testsupport::readWholeFile(error), QByteArray("warned"));
}

TEST_F(TaskTest, OutputTaskSharesStandardError)
{
    const QString error = writeFile(QStringLiteral("error"));
    QString result;
    {
        RedirectedStream err(STDERR_FILENO, error, O_WRONLY);
        result = Tool::outputTaskWithCmd(childProgram, {QStringLiteral("out"), QStringLiteral("kept"),
                                                        QStringLiteral("err"), QStringLiteral("shared")});
    }
    // The text "shared" must be missing here: only standard output is collected, and standard
    // error goes straight to the inherited stream.
    EXPECT_EQ(result, QStringLiteral("kept"));
    EXPECT_EQ(testsupport::readWholeFile(error), QByteArray("shared"));
}

TEST_F(TaskTest, StartFailuresLogTheLaunchPath)
{
    const QString plainFile = writeFile(QStringLiteral("plain"), "not a program");
    makeLink(QStringLiteral("home/child"), childProgram);
    // Both functions must treat these as failures to start, giving false and null, unlike a
    // program that ran and ended with a nonzero status. The row with a NUL stops there too, since
    // a C string argument would end at that character.
    const struct {
        const char* name;
        QString cmd;
        QStringList args;
        QString currentPath;
    } cases[] = {
        {"missing program", pathOf(QStringLiteral("missing")), {}, QStringLiteral("/")},
        {"not executable", plainFile, {}, QStringLiteral("/")},
        {"a folder", root(), {}, QStringLiteral("/")},
        // HOME holds a "child", but the launch path is taken literally.
        {"~ in the launch path", QStringLiteral("~/child"), {}, root()},
        {"empty launch path", text(""), {}, QStringLiteral("/")},
        {"missing working folder", childProgram, {}, pathOf(QStringLiteral("missing"))},
        {"working folder that is a file", childProgram, {}, plainFile},
        {"NUL inside an argument", childProgram, {QStringLiteral("out"), QStringLiteral("x") + QChar(u'\0') + u'y'},
         QStringLiteral("/")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::LogCapture log;
        EXPECT_FALSE(Tool::taskWithCmd(testCase.cmd, testCase.args, testCase.currentPath));
        expectSameText(Tool::outputTaskWithCmd(testCase.cmd, testCase.args, testCase.currentPath), null());
        // The order follows the two calls above, one line from each. The text in brackets is the
        // launch path even when the working folder was at fault.
        EXPECT_EQ(log.messages(), QStringList({QStringLiteral("taskWithCmd Exception!!! (") + testCase.cmd + u')',
                                               QStringLiteral("outputStrTaskWithCmd Exception!!! (") + testCase.cmd +
                                                   u')'}));
    }
}

TEST_F(TaskTest, FailingCallsLeakNoDescriptor)
{
    const QString missing = pathOf(QStringLiteral("missing"));
    platform::LogCapture log;
    // The baseline is taken after the log capture exists, so anything the capture itself opens is
    // not counted as a leak.
    const int before = openDescriptorCount();
    // The two calls fail for different reasons, a missing program and a missing working folder, so
    // both ways out are repeated. Two lines a turn over 500 turns make the 1000 messages checked
    // below.
    for (int call = 0; call < 500; ++call) {
        ASSERT_FALSE(Tool::taskWithCmd(missing));
        ASSERT_TRUE(Tool::outputTaskWithCmd(childProgram, {}, missing).isNull());
    }
    EXPECT_EQ(openDescriptorCount(), before);
    EXPECT_EQ(log.messages().size(), 1000);
}

}  // namespace
