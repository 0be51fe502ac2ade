// Tests of the instance check with real processes: copies of a small program under names that a
// pattern would confuse, started directly, through a link, and through PATH with arguments.
#include "platform/system/Process.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <list>
#include <memory>

#include <unistd.h>

namespace {

const QString instanceProgram = QStringLiteral(BRENVO_INSTANCE_PROGRAM);

// The results of the two checks, as seen by a process.
struct Checks {
    bool name;
    bool fullPath;
    bool operator==(const Checks&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Checks& checks)
{
    return out << "{name " << checks.name << ", full path " << checks.fullPath << "}";
}

class InstanceCheck : public testsupport::TemporaryFolderTest {
protected:
    void SetUp() override
    {
        // The process id keeps the names apart from the same test running elsewhere on the machine;
        // the "." and the "'" are what a pattern or a shell line would get wrong.
        const QString suffix = QString::number(::getpid());
        name_ = QStringLiteral("a.b'q-") + suffix;
        folder_ = makeFolder(QStringLiteral("it's a folder"));
        program_ = copyProgram(folder_ + u'/' + name_);
    }

    void TearDown() override { stopHolders(); }

    QString copyProgram(const QString& path)
    {
        EXPECT_TRUE(QFile::copy(instanceProgram, path)) << path.toStdString();
        EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return path;
    }

    // What the program at path finds when it runs the checks.
    Checks checksOf(const QString& path)
    {
        platform::ProcessRequest request;
        request.program = path;
        request.arguments = {QStringLiteral("check"), QStringLiteral("with an argument")};
        const platform::ProcessRun run = platform::runProcess(request);
        EXPECT_TRUE(run.status.ok()) << run.status.message.toStdString();
        EXPECT_TRUE(run.output.standardError.isEmpty()) << run.output.standardError.toStdString();
        const QByteArray output = run.output.standardOutput.trimmed();
        EXPECT_EQ(output.size(), 3) << output.toStdString();
        return {output.startsWith('1'), output.endsWith('1')};
    }

    // Starts a second process that waits until the test ends; returns once it runs. Through
    // /bin/sh the command is found on PATH, as a desktop entry starts a program.
    void hold(const QString& program, const QStringList& arguments, const QString& pathFolder = {})
    {
        auto process = std::make_unique<QProcess>();
        if (!pathFolder.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("PATH"), pathFolder + QStringLiteral(":/usr/bin:/bin"));
            process->setProcessEnvironment(environment);
        }
        process->start(program, arguments);
        ASSERT_TRUE(process->waitForStarted(10000)) << program.toStdString();
        ASSERT_TRUE(process->waitForReadyRead(10000)) << program.toStdString();
        ASSERT_EQ(process->readAll(), QByteArray("ready\n"));
        holders_.push_back(std::move(process));
    }

    // Ends every held instance: the end of its standard input lets it exit.
    void stopHolders()
    {
        for (auto& process : holders_) {
            process->closeWriteChannel();
            if (!process->waitForFinished(10000))
                process->kill();
        }
        holders_.clear();
    }

    QString name_;
    QString folder_;
    QString program_;

private:
    std::list<std::unique_ptr<QProcess>> holders_;
};

TEST_F(InstanceCheck, OneInstanceIsFalseEvenBesideLookAlikes)
{
    EXPECT_EQ(checksOf(program_), (Checks{false, false}));

    // "aXb" matches "a.b" read as a pattern; "xa.b" ends with the name but not with "/" + name.
    hold(copyProgram(folder_ + QStringLiteral("/aXb'q-") + QString::number(::getpid())), {});
    hold(copyProgram(folder_ + QStringLiteral("/x") + name_), {});
    EXPECT_EQ(checksOf(program_), (Checks{false, false}));
}

TEST_F(InstanceCheck, SecondInstanceOfTheSameExecutableIsTrue)
{
    hold(program_, {QStringLiteral("hold")});
    EXPECT_EQ(checksOf(program_), (Checks{true, true}));
}

TEST_F(InstanceCheck, InstanceElsewhereCountsByNameOnly)
{
    const QString elsewhere = makeFolder(QStringLiteral("elsewhere"));
    const struct {
        const char* name;
        bool throughPath;
    } cases[] = {
        {"started with its path and arguments", false},
        // Its command line begins with the bare name; only its executable ends with "/" + name.
        {"started through PATH with arguments", true},
    };
    const QString other = copyProgram(elsewhere + u'/' + name_);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.throughPath)
            hold(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" hold --flag"), name_},
                 elsewhere);
        else
            hold(other, {QStringLiteral("hold"), QStringLiteral("--flag")});
        EXPECT_EQ(checksOf(program_), (Checks{true, false}));
        stopHolders();
    }
}

TEST_F(InstanceCheck, CommandLineEndingWithTheNameCountsAsTheChecksDid)
{
    // A link's name ends the command line while the executable is the link's target: the
    // command-line rule alone finds it.
    const QString linkFolder = makeFolder(QStringLiteral("links"));
    const QString target = copyProgram(pathOf(QStringLiteral("target-program")));
    const QString link = makeLink(QStringLiteral("links/") + name_, target);
    ASSERT_EQ(linkFolder + u'/' + name_, link);
    hold(link, {});
    EXPECT_EQ(checksOf(program_), (Checks{true, false}));
}

}  // namespace
