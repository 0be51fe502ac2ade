// Tests of the kind queries: what is there, what is not, and what cannot be looked at.
#include "platform/FileSystem.h"
#include "support/StepAsNobody.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::ItemKind;

class FileSystemTest : public testsupport::TemporaryFolderTest {};

TEST_F(FileSystemTest, AnItemThatCannotBeLookedAtIsNotMissing)
{
    writeFile(QStringLiteral("file"));
    makeLink(QStringLiteral("dangling"), pathOf(QStringLiteral("nothing")));
    makeLink(QStringLiteral("loop-a"), pathOf(QStringLiteral("loop-b")));
    makeLink(QStringLiteral("loop-b"), pathOf(QStringLiteral("loop-a")));
    struct Case {
        QString path;
        ItemKind followed;
        ItemKind itself;
    };
    const Case cases[] = {
        {pathOf(QStringLiteral("nothing")), ItemKind::Missing, ItemKind::Missing},
        {pathOf(QStringLiteral("file/below-a-file")), ItemKind::Missing, ItemKind::Missing},  // ENOTDIR
        {pathOf(QStringLiteral("dangling")), ItemKind::Missing, ItemKind::Other},
        {pathOf(QStringLiteral("loop-a")), ItemKind::Unreadable, ItemKind::Other},                 // ELOOP
        {pathOf(QStringLiteral("loop-a/below")), ItemKind::Unreadable, ItemKind::Unreadable},
        {pathOf(QString(300, u'n')), ItemKind::Unreadable, ItemKind::Unreadable},  // ENAMETOOLONG
        {QString(), ItemKind::Missing, ItemKind::Missing},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(platform::itemKind(row.path), row.followed);
        EXPECT_EQ(platform::itemKindNoFollow(row.path), row.itself);
    }
}

// A folder on the way that may not be searched hides whether anything is below it. Root may
// search every folder, so the look is taken in the step run as nobody.
TEST_F(FileSystemTest, BelowAFolderThatMayNotBeSearchedIsUnreadable)
{
    if (const QString step = testsupport::stepArgument(); !step.isNull()) {
        EXPECT_EQ(platform::itemKind(step + QStringLiteral("/file")), ItemKind::Unreadable);
        EXPECT_EQ(platform::itemKindNoFollow(step + QStringLiteral("/nothing")), ItemKind::Unreadable);
        EXPECT_FALSE(platform::itemSizeNoFollow(step + QStringLiteral("/file")).has_value());
        return;
    }
    const QString closed = makeFolder(QStringLiteral("closed"));
    writeFile(QStringLiteral("closed/file"), "x");
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0700), 0);
    if (!testsupport::runningAsRoot()) {
        EXPECT_EQ(platform::itemKind(closed + QStringLiteral("/file")), ItemKind::File);
        ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0), 0);
        EXPECT_EQ(platform::itemKind(closed + QStringLiteral("/file")), ItemKind::Unreadable);
        ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0700), 0);
        return;
    }
    const testsupport::StepRun step = testsupport::runStepAsNobody(closed);
    if (!step.skipReason.isEmpty())
        GTEST_SKIP() << step.skipReason.toStdString();
    EXPECT_EQ(step.exitCode, 0) << step.output.toStdString();
}

}  // namespace
