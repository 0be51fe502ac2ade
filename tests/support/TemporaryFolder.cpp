// A fresh temporary folder per test, and environment helpers.
#include "support/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace testsupport {

// Lays out files, folders, scripts and links below a per-test temporary folder. Each helper turns
// its relative path into an absolute one through pathOf, and writeProgram builds on writeFile. A
// step that fails is recorded as a non-fatal test failure, so the path is still returned and the
// test goes on. ScopedEnvironment keeps a variable's earlier value so that its destructor can put
// it back.
QString TemporaryFolderTest::pathOf(const QString& relative) const
{
    return root() + u'/' + relative;
}

QString TemporaryFolderTest::writeFile(const QString& relative, const QByteArray& content)
{
    const QString path = pathOf(relative);
    // Parent folders come first, because opening a file for writing does not create the folders
    // above it.
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    EXPECT_EQ(file.write(content), content.size());
    return path;
}

QString TemporaryFolderTest::makeFolder(const QString& relative)
{
    const QString path = pathOf(relative);
    EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
    return path;
}

QString TemporaryFolderTest::writeProgram(const QString& relative, const QByteArray& script,
                                          QFileDevice::Permissions permissions)
{
    const QString path = writeFile(relative, script);
    EXPECT_TRUE(QFile::setPermissions(path, permissions)) << path.toStdString();
    return path;
}

QString TemporaryFolderTest::makeLink(const QString& relative, const QString& target)
{
    const QString path = pathOf(relative);
    // The target need not exist, so a dangling link can be made; an item already at path makes the
    // call fail.
    EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0)
        << path.toStdString();
    return path;
}

std::optional<QByteArray> readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

ScopedEnvironment::ScopedEnvironment(const char* name, const QByteArray& value) : name_(name)
{
    // A variable that is set but empty counts as set and comes back empty; previous_ stays without
    // a value only for an unset one.
    if (qEnvironmentVariableIsSet(name))
        previous_ = qgetenv(name);
    qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (previous_)
        qputenv(name_.constData(), *previous_);
    else
        qunsetenv(name_.constData());
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

}  // namespace testsupport
