// Tests of finding a program in the folders of PATH.
#include "platform/system/SearchPath.h"

#include <gtest/gtest.h>

#include "support/TemporaryFolder.h"

#include <QDir>
#include <QFile>

namespace {

class FindProgramOnPath : public testsupport::TemporaryFolderTest {};

TEST_F(FindProgramOnPath, TakesTheFirstExecutableFileInPathOrder)
{
    writeProgram(QStringLiteral("first/tool"), "#!/bin/sh\n", QFileDevice::ReadOwner);  // not executable
    makeFolder(QStringLiteral("second/tool"));                                           // a folder
    // The first entry that is both a regular file and executable. The fourth folder holds an
    // equally good program, so the result also shows that the order of PATH decides.
    const QString found = writeProgram(QStringLiteral("third/tool"));
    writeProgram(QStringLiteral("fourth/tool"));
    testsupport::ScopedEnvironment path(
        "PATH", QFile::encodeName(QStringList{pathOf(QStringLiteral("first")), pathOf(QStringLiteral("second")),
                                              pathOf(QStringLiteral("third")), pathOf(QStringLiteral("fourth"))}
                                      .join(u':')));

    EXPECT_EQ(platform::findProgramOnPath(QStringLiteral("tool")), found);
    EXPECT_TRUE(platform::findProgramOnPath(QStringLiteral("missing")).isNull());
    EXPECT_TRUE(platform::findProgramOnPath(QStringLiteral("third/tool")).isNull());
    EXPECT_TRUE(platform::findProgramOnPath(QString()).isNull());
}

TEST_F(FindProgramOnPath, NeverLooksInTheCurrentFolder)
{
    writeProgram(QStringLiteral("tool"));
    // The current folder belongs to the whole process, so it is put back before the expectation,
    // whatever the search returned.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root()));
    // By POSIX custom an empty entry in PATH means the current folder. This value has one at the
    // start and two at the end, and the current folder does hold "tool", so a null result means
    // that those entries were passed over.
    testsupport::ScopedEnvironment path("PATH", QByteArrayLiteral(":/nonexistent::"));
    const QString found = platform::findProgramOnPath(QStringLiteral("tool"));
    QDir::setCurrent(previous);
    EXPECT_TRUE(found.isNull()) << found.toStdString();
}

}  // namespace
