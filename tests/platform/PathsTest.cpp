// Tests of the path texts: "~" expansion, joining and the last component.
#include "platform/Paths.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>

namespace {

using testsupport::ScopedEnvironment;

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(ExpandTilde, ExpandsTheHomeFolderAndLeavesOtherTextsAlone)
{
    ScopedEnvironment home("HOME", "/home/tester");
    const TextCase cases[] = {
        {"~", "/home/tester"},
        {"~/", "/home/tester"},
        {"~/a b/c", "/home/tester/a b/c"},
        {"~nosuchuser-brenvo/x", "~nosuchuser-brenvo/x"},
        {"", ""},
        {"/abs/~/x", "/abs/~/x"},
        {"rel/~", "rel/~"},
        {"~~", "~~"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(platform::expandTilde(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
    }
}

TEST(ExpandTilde, ExpandsAnotherUsersHomeFromTheUserDatabase)
{
    const passwd* root = getpwnam("root");
    ASSERT_NE(root, nullptr);
    const QString rootHome = QString::fromLocal8Bit(root->pw_dir);
    EXPECT_EQ(platform::expandTilde(QStringLiteral("~root")), rootHome);
    EXPECT_EQ(platform::expandTilde(QStringLiteral("~root/x")), platform::joinPath(rootHome, QStringLiteral("x")));
    // A name cut short at a NUL would be root's, and the expanded path would no longer hold it.
    const QString cutName = QStringLiteral("~root") + QChar(u'\0') + QStringLiteral("x/a");
    EXPECT_EQ(platform::expandTilde(cutName), cutName);
}

TEST(ExpandTilde, FallsBackOnTheUserDatabaseWithoutHome)
{
    ScopedEnvironment home("HOME", "");
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(platform::expandTilde(QStringLiteral("~")), QString::fromLocal8Bit(me->pw_dir));
}

TEST(JoinPath, PutsExactlyOneSlashBetweenTheParts)
{
    struct JoinCase {
        const char* path;
        const char* component;
        const char* expected;
    };
    const JoinCase cases[] = {
        {"/a", "b", "/a/b"},      {"/a/", "b", "/a/b"},  {"/a//", "/b", "/a/b"}, {"/", "b", "/b"},
        {"", "b", "b"},           {"/a", "", "/a"},      {"/a", "b/", "/a/b"},   {"a", "b c", "a/b c"},
        {"/a", "QLMaskPresetData", "/a/QLMaskPresetData"},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " + " + c.component);
        EXPECT_EQ(platform::joinPath(QString::fromUtf8(c.path), QString::fromUtf8(c.component)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(LastPathComponent, IgnoresATrailingSlash)
{
    const TextCase cases[] = {
        {"/a/b", "b"}, {"/a/b/", "b"}, {"/a/b//", "b"}, {"/", "/"}, {"b", "b"},
        {"", ""},      {"/a/.b", ".b"}, {"/a/QLMaskPresetData-2", "QLMaskPresetData-2"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(platform::lastPathComponent(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
    }
}

}  // namespace
