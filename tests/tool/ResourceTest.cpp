// Tests of the bundle's identity, its version and its text resources.
#include "tool/Tool+Resource.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "platform/system/BundleIdentity.h"
#include "platform/system/BundleResources.h"
#include "platform/system/ExecutableLocation.h"
#include "platform/system/FileHandle.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "support/TemporaryFolder.h"

#include <sys/stat.h>

namespace {

// The tests' own bundle: its resources are the fixtures the build copies into the data folder
// "brenvo-tests".
const platform::BundleIdentity kTestBundle{QStringLiteral("brenvo-resource-test"), QStringLiteral("3.1.4-test"),
                                           QStringLiteral("brenvo-tests")};

const QString kTestResource = QStringLiteral("brenvo-test-resource");
const QString kTestResourceText = QStringLiteral("ひとつめの行\nsecond line, UTF-8 as it stands\n");

// Some checks need a process of their own: one in which nothing was registered yet, or one
// started from a copy of this program elsewhere. The test runs executable (this program or a copy
// of it) with only the tests matching filter and BRENVO_RESOURCE_TEST_CHILD set, and the child
// makes the checks; its failures fail the parent.
bool isChild()
{
    return qEnvironmentVariableIsSet("BRENVO_RESOURCE_TEST_CHILD");
}

void expectChildPasses(const QString& executable, const QString& filter)
{
    testsupport::ScopedEnvironment childMode("BRENVO_RESOURCE_TEST_CHILD", "1");
    const platform::ProcessRun run =
        platform::runProcess({executable, {QStringLiteral("--gtest_filter=") + filter}, QString()});
    ASSERT_TRUE(run.status) << run.status.message.toStdString();
    EXPECT_EQ(run.output.exitCode, 0) << run.output.standardOutput.toStdString();
    // A filter that matched nothing would pass without a check.
    EXPECT_TRUE(run.output.standardOutput.contains("[  PASSED  ] 1 test")) << run.output.standardOutput.toStdString();
}

class RegisteredBundle : public testing::Test {
protected:
    void SetUp() override { platform::registerBundleIdentity(kTestBundle); }
};

TEST_F(RegisteredBundle, NameAndVersionAreTheRegisteredOnes)
{
    EXPECT_EQ(Tool::applicationVersion(), QStringLiteral("3.1.4-test"));
    EXPECT_EQ(platform::bundleName(), QStringLiteral("brenvo-resource-test"));
    // Qt's own users of the name and version (QCommandLineParser's --version) see the same.
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("brenvo-resource-test"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("3.1.4-test"));
}

TEST_F(RegisteredBundle, ALaterRegistrationReplacesTheWholeIdentity)
{
    ASSERT_FALSE(Tool::readResourceTextFile(kTestResource).isNull());
    platform::registerBundleIdentity({QStringLiteral("second"), QStringLiteral("2.0"), QString()});

    EXPECT_EQ(Tool::applicationVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(platform::bundleName(), QStringLiteral("second"));
    EXPECT_TRUE(platform::resourceFolders().isEmpty());
    EXPECT_TRUE(Tool::readResourceTextFile(kTestResource).isNull());
}

TEST(UnregisteredBundle, HasQtsNameAndVersionAndNoResources)
{
    if (!isChild()) {
        expectChildPasses(platform::executablePath(), QStringLiteral("UnregisteredBundle.*"));
        return;
    }
    // Nothing registered in this process: Qt's defaults, the executable's name and no version.
    EXPECT_EQ(platform::bundleName(), QStringLiteral("resource_test"));
    EXPECT_TRUE(Tool::applicationVersion().isNull());
    EXPECT_TRUE(platform::resourceFolders().isEmpty());
    // Neither the tests' resources nor the application's, though the build tree holds both.
    EXPECT_TRUE(Tool::readResourceTextFile(kTestResource).isNull());
    EXPECT_TRUE(Tool::readResourceTextFile(QStringLiteral("about")).isNull());

    // A version the program set in Qt alone is the bundle's.
    QCoreApplication::setApplicationVersion(QStringLiteral("0.5"));
    EXPECT_EQ(Tool::applicationVersion(), QStringLiteral("0.5"));
    // The application's resources are there for a program that names their data folder.
    platform::registerBundleIdentity({QStringLiteral("ql-mask-preset"), QStringLiteral("1"), QStringLiteral("ql-mask-preset")});
    EXPECT_FALSE(Tool::readResourceTextFile(QStringLiteral("about")).isNull());
    EXPECT_TRUE(Tool::readResourceTextFile(kTestResource).isNull());
}

class ReadResourceTextFile : public RegisteredBundle {};

TEST_F(ReadResourceTextFile, ReturnsUtf8ContentUnchanged)
{
    const QString path = platform::resourcePath(kTestResource, QStringLiteral("txt"));
    ASSERT_FALSE(path.isNull());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString expected = QString::fromUtf8(file.readAll());
    ASSERT_TRUE(expected.endsWith(u'\n'));

    EXPECT_EQ(Tool::readResourceTextFile(kTestResource), expected);
    EXPECT_EQ(Tool::readResourceTextFile(kTestResource), kTestResourceText);
}

TEST_F(ReadResourceTextFile, GivesNullForMissingOrInvalidResources)
{
    EXPECT_TRUE(Tool::readResourceTextFile(QStringLiteral("brenvo-test-latin1")).isNull());
    EXPECT_TRUE(Tool::readResourceTextFile(QStringLiteral("no-such-resource")).isNull());
    EXPECT_TRUE(Tool::readResourceTextFile(QString()).isNull());
}

class ResourceFolderTest : public testsupport::TemporaryFolderTest {
protected:
    void SetUp() override { platform::registerBundleIdentity(kTestBundle); }
};

// File names are bytes: an installation below a folder whose name is not UTF-8 still reads its
// resources. The test lays out a copy of itself and its resources in such a folder, as the build
// tree lays them out, and the copy checks the read.
TEST_F(ResourceFolderTest, ResourcesBesideAnExecutableInAFolderNamedInOtherBytesAreRead)
{
    if (isChild()) {
        EXPECT_TRUE(platform::executableFolder().contains(QChar(0xDCFF)));
        EXPECT_EQ(Tool::readResourceTextFile(kTestResource), kTestResourceText);
        return;
    }
    // The resource folder's place relative to the executable's, as this build has it
    // ("../share/brenvo-tests").
    const QStringList folders = platform::resourceFolders();
    ASSERT_EQ(folders.size(), 1);
    const QString executableFolder = platform::executableFolder();
    ASSERT_TRUE(folders[0].startsWith(executableFolder + u'/'));
    const QString relativeResourceFolder = folders[0].mid(executableFolder.size() + 1);

    const QString installation = root() + QStringLiteral("/prefix") + platform::fromNativePath("\xff");
    // QTemporaryDir cannot remove a name it cannot spell, so the folder goes by its bytes.
    struct RemovedAtEnd {
        QString path;
        ~RemovedAtEnd() { (void)platform::removeTree(path); }
    } removedAtEnd{installation};
    const QString copyFolder = installation + QStringLiteral("/bin");
    const QString resourceFolder = copyFolder + u'/' + relativeResourceFolder;
    ASSERT_TRUE(platform::createFolderWithParents(copyFolder));
    ASSERT_TRUE(platform::createFolderWithParents(resourceFolder));
    const std::optional<QByteArray> executable = platform::readWholeFile(QStringLiteral("/proc/self/exe"));
    const std::optional<QByteArray> resource =
        platform::readWholeFile(platform::resourcePath(kTestResource, QStringLiteral("txt")));
    ASSERT_TRUE(executable && resource);
    const QString copy = copyFolder + QStringLiteral("/resource_test");
    ASSERT_TRUE(platform::writeNewFile(copy, *executable));
    ASSERT_EQ(::chmod(platform::toNativePath(copy).constData(), 0700), 0);
    ASSERT_TRUE(platform::writeNewFile(resourceFolder + u'/' + kTestResource + QStringLiteral(".txt"), *resource));

    expectChildPasses(copy, QStringLiteral("ResourceFolderTest.*"));
}

}  // namespace
