// Tests of the staged merge's check pass against a destination it cannot fully see.
#include "platform/system/FolderMerge.h"
#include "support/StepAsNobody.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

class FolderMergeTest : public testsupport::TemporaryFolderTest {};

// A destination folder that may not be searched hides whether the staged entry would clash, so
// the merge is refused by its check, before anything has moved. Root may search every folder, so
// the merge runs in a step as nobody.
TEST_F(FolderMergeTest, AnEntryThatCannotBeLookedAtStopsTheMergeBeforeAnythingMoves)
{
    if (const QString step = testsupport::stepArgument(); !step.isNull()) {
        const platform::Status merged = platform::mergeFolderInto(
            step + QStringLiteral("/staged"), step + QStringLiteral("/destination"), step + QStringLiteral("/aside"));
        EXPECT_FALSE(merged);
        EXPECT_TRUE(merged.message.startsWith(QStringLiteral("cannot look at "))) << merged.message.toStdString();
        return;
    }
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "needs root to run the merge as nobody below a folder root made";
    writeFile(QStringLiteral("staged/a.txt"), "a");
    writeFile(QStringLiteral("staged/closed/x.txt"), "new");
    writeFile(QStringLiteral("destination/closed/x.txt"), "old");
    makeFolder(QStringLiteral("aside"));
    const QStringList open = {QString(), QStringLiteral("staged"), QStringLiteral("staged/closed"),
                              QStringLiteral("destination"), QStringLiteral("aside")};
    for (const QString& folder : open)
        ASSERT_EQ(::chmod(QFile::encodeName(pathOf(folder)).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(pathOf(QStringLiteral("destination/closed"))).constData(), 0700), 0);

    const testsupport::StepRun step = testsupport::runStepAsNobody(root());
    if (!step.skipReason.isEmpty())
        GTEST_SKIP() << step.skipReason.toStdString();
    EXPECT_EQ(step.exitCode, 0) << step.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("staged/a.txt"))));
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("destination/a.txt"))));
    EXPECT_EQ(testsupport::readWholeFile(pathOf(QStringLiteral("destination/closed/x.txt"))), QByteArray("old"));
}

}  // namespace
