// Tests of the bundle's version and text resources.
#include "tool/Tool+Resource.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/Bundle.h"
#include "platform/FileHandle.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "support/TemporaryFolder.h"

#include <sys/stat.h>

namespace {

TEST(ApplicationVersion, IsTheProjectVersion)
{
    EXPECT_EQ(Tool::applicationVersion(), QStringLiteral(BRENVO_TEST_PROJECT_VERSION));
}

TEST(ReadResourceTextFile, ReturnsUtf8ContentUnchanged)
{
    const QString path = platform::resourcePath(QStringLiteral("brenvo-test-resource"), QStringLiteral("txt"));
    ASSERT_FALSE(path.isNull());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString expected = QString::fromUtf8(file.readAll());
    ASSERT_TRUE(expected.endsWith(u'\n'));

    EXPECT_EQ(Tool::readResourceTextFile(QStringLiteral("brenvo-test-resource")), expected);
    EXPECT_EQ(Tool::readResourceTextFile(QStringLiteral("brenvo-test-resource")),
              QStringLiteral("ひとつめの行\nsecond line, UTF-8 as it stands\n"));
}

TEST(ReadResourceTextFile, GivesNullForMissingOrInvalidResources)
{
    EXPECT_TRUE(Tool::readResourceTextFile(QStringLiteral("brenvo-test-latin1")).isNull());
    EXPECT_TRUE(Tool::readResourceTextFile(QStringLiteral("no-such-resource")).isNull());
    EXPECT_TRUE(Tool::readResourceTextFile(QString()).isNull());
}

class ResourceFolderTest : public testsupport::TemporaryFolderTest {};

// File names are bytes: an installation below a folder whose name is not UTF-8 still reads its
// resources. The test runs a copy of itself from such a folder, and the copy checks the read.
TEST_F(ResourceFolderTest, ResourcesBesideAnExecutableInAFolderNamedInOtherBytesAreRead)
{
    const QString resourceName = QStringLiteral("brenvo-test-resource");
    if (qEnvironmentVariableIsSet("BRENVO_RESOURCE_TEST_COPY")) {
        EXPECT_TRUE(platform::executableFolder().contains(QChar(0xDCFF)));
        EXPECT_EQ(Tool::readResourceTextFile(resourceName),
                  QStringLiteral("ひとつめの行\nsecond line, UTF-8 as it stands\n"));
        return;
    }
    const QString folder = root() + QStringLiteral("/bin") + platform::fromNativePath("\xff");
    // QTemporaryDir cannot remove a name it cannot spell, so the folder goes by its bytes.
    struct RemovedAtEnd {
        QString path;
        ~RemovedAtEnd() { (void)platform::removeTree(path); }
    } removedAtEnd{folder};
    ASSERT_TRUE(platform::createFolderWithParents(folder + QStringLiteral("/resources")));
    const std::optional<QByteArray> executable = platform::readWholeFile(QStringLiteral("/proc/self/exe"));
    const std::optional<QByteArray> resource =
        platform::readWholeFile(platform::resourcePath(resourceName, QStringLiteral("txt")));
    ASSERT_TRUE(executable && resource);
    const QString copy = folder + QStringLiteral("/resource_test");
    ASSERT_TRUE(platform::writeNewFile(copy, *executable));
    ASSERT_EQ(::chmod(platform::toNativePath(copy).constData(), 0700), 0);
    const QString resourceCopy = folder + QStringLiteral("/resources/") + resourceName + QStringLiteral(".txt");
    ASSERT_TRUE(platform::writeNewFile(resourceCopy, *resource));

    testsupport::ScopedEnvironment copyMode("BRENVO_RESOURCE_TEST_COPY", "1");
    const platform::ProcessRun run =
        platform::runProcess({copy, {QStringLiteral("--gtest_filter=ResourceFolderTest.*")}, QString()});
    ASSERT_TRUE(run.status) << run.status.message.toStdString();
    EXPECT_EQ(run.output.exitCode, 0) << run.output.standardOutput.toStdString();
}

}  // namespace
