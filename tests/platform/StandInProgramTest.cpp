// Tests of the lookup that finds the project's own stand-in programs.
#include "platform/system/StandInProgram.h"

#include <gtest/gtest.h>

#include "platform/system/ExecutableLocation.h"
#include "platform/system/Paths.h"
#include "support/TemporaryFolder.h"

#include <QDir>
#include <QFile>

namespace {

class StandInProgram : public testsupport::TemporaryFolderTest {};

// The folders searched after BRENVO_LIBEXEC_DIR's: for the shared library the build's programs
// folder found from the library's own file (build/lib/../libexec/brenvo), then the one found from
// the executable's folder, then the configured one.
QStringList foldersAfterTheEnvironment()
{
    QStringList folders;
    if (BRENVO_TEST_SHARED_LIBRARY)
        folders.append(QStringLiteral(BRENVO_TEST_PROGRAM_DIR));
    folders.append(platform::executableFolder() + QStringLiteral("/../libexec/brenvo"));
    folders.append(QStringLiteral(BRENVO_TEST_INSTALLED_PROGRAM_DIR));
    return folders;
}

TEST_F(StandInProgram, TheEnvironmentFolderComesFirst)
{
    const QString program = writeProgram(QStringLiteral("libexec/hostinfo"));
    testsupport::ScopedEnvironment folder("BRENVO_LIBEXEC_DIR", QFile::encodeName(pathOf(QStringLiteral("libexec"))));

    EXPECT_EQ(platform::standInProgram(QStringLiteral("hostinfo")), program);
    EXPECT_EQ(platform::standInProgramFolders(), QStringList{pathOf(QStringLiteral("libexec"))} + foldersAfterTheEnvironment());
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
    EXPECT_EQ(platform::standInProgramFolders(), foldersAfterTheEnvironment());
    // The build's own programs are found, through the library or the executable.
    EXPECT_EQ(QDir::cleanPath(platform::standInProgram(QStringLiteral("hostinfo"))),
              QStringLiteral(BRENVO_TEST_PROGRAM_DIR "/hostinfo"));
}

}  // namespace
