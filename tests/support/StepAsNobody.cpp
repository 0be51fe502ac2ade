// The step of a test run again as nobody, through setpriv and the test program itself.
#include "support/StepAsNobody.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace testsupport {
namespace {

// Lets a test running as root repeat itself as another user and do just one step there.
// runStepAsNobody() starts this same program through setpriv, filtered to the current test, with
// the argument in an environment variable. In that child stepArgument() finds the variable, which
// is how the test knows to do its step and return. The parent collects the output and exit code,
// or a reason to skip.
constexpr char kStepVariable[] = "BRENVO_TEST_STEP";

}  // namespace

QString stepArgument()
{
    return qEnvironmentVariableIsSet(kStepVariable) ? qEnvironmentVariable(kStepVariable) : QString();
}

StepRun runStepAsNobody(const QString& argument)
{
    StepRun run;
    if (!runningAsRoot()) {
        run.skipReason = QStringLiteral("only root may run a step as another user");
        return run;
    }
    const passwd* const user = ::getpwnam("nobody");
    const group* const userGroup = ::getgrnam("nogroup");
    if (user == nullptr || userGroup == nullptr) {
        run.skipReason = QStringLiteral("this machine has no user nobody or no group nogroup");
        return run;
    }
    run.user = user->pw_uid;
    run.group = userGroup->gr_gid;

    // The child is told to run this very test, so the call must come from inside a running one;
    // test Bar of suite Foo gives "--gtest_filter=Foo.Bar".
    const ::testing::TestInfo* const test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kStepVariable), argument);
    QProcess child;
    child.setProcessEnvironment(environment);
    // Merging brings setpriv's own error messages into the output that is checked below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The test's own current folder may be one nobody cannot enter, or one already removed.
    child.setWorkingDirectory(QStringLiteral("/"));
    child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                            QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                            QCoreApplication::applicationFilePath(), filter});
    // A failed start means setpriv itself could not be run; -1 waits without a time limit.
    if (!child.waitForStarted(-1)) {
        run.skipReason = QStringLiteral("setpriv cannot be started: ") + child.errorString();
        return run;
    }
    child.waitForFinished(-1);
    run.output = QString::fromLocal8Bit(child.readAll());
    // setpriv begins its errors with its name. Such output means the user change or the program
    // start failed, so it becomes a skip and not a failed step.
    if (run.output.startsWith(QStringLiteral("setpriv:"))) {
        run.skipReason = run.output.trimmed();
        return run;
    }
    // A crashed child has no meaningful exit code, so -1 stands for it and cannot pass for the 0
    // of success.
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

std::optional<ItemOwner> ownerOf(const QString& path)
{
    struct stat info{};
    // lstat does not follow a symbolic link, so a link reports its own owner, even when its target
    // is missing.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return ItemOwner{info.st_uid, info.st_gid};
}

}  // namespace testsupport
