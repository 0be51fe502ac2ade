// Tests of the bundle's version and text resources.
#include "tool/Tool+Resource.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/Bundle.h"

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

}  // namespace
