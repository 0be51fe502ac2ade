// Tests of the lookup that finds the project's own stand-in programs.
#include "platform/StandInProgram.h"

#include <gtest/gtest.h>

#include "platform/ExecutableLocation.h"
#include "platform/Paths.h"
#include "support/TemporaryFolder.h"

#include <QFile>

namespace {

class StandInProgram : public testsupport::TemporaryFolderTest {};

TEST_F(StandInProgram, TheEnvironmentFolderComesFirst)
{
    const QString program = writeProgram(QStringLiteral("libexec/hostinfo"));
    testsupport::ScopedEnvironment folder("BRENVO_LIBEXEC_DIR", QFile::encodeName(pathOf(QStringLiteral("libexec"))));

    EXPECT_EQ(platform::standInProgram(QStringLiteral("hostinfo")), program);
    const QStringList folders = platform::standInProgramFolders();
    ASSERT_EQ(folders.size(), 3);
    EXPECT_EQ(folders[0], pathOf(QStringLiteral("libexec")));
    EXPECT_EQ(folders[1], platform::executableFolder() + QStringLiteral("/../libexec/brenvo"));
}

TEST_F(StandInProgram, SkipsWhatIsNotAnExecutableFile)
{
    writeProgram(QStringLiteral("libexec/plain"), "#!/bin/sh\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    makeFolder(QStringLiteral("libexec/folder"));
    testsupport::ScopedEnvironment folder("BRENVO_LIBEXEC_DIR", QFile::encodeName(pathOf(QStringLiteral("libexec"))));

    for (const QString& name : {QStringLiteral("plain"), QStringLiteral("folder"), QStringLiteral("missing")}) {
        SCOPED_TRACE(name.toStdString());
        // Nothing found anywhere: the installed folder is named, so a failure says where it looked.
        EXPECT_EQ(platform::standInProgram(name), platform::standInProgramFolders().last() + u'/' + name);
    }
}

TEST_F(StandInProgram, AnEmptyEnvironmentVariableIsNoFolder)
{
    testsupport::ScopedEnvironment folder("BRENVO_LIBEXEC_DIR", QByteArray());
    const QStringList folders = platform::standInProgramFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_TRUE(folders.last().endsWith(QStringLiteral("/libexec/brenvo")));
    EXPECT_TRUE(folders.last().startsWith(u'/'));
}

}  // namespace
