// Tests of the path texts: "~" expansion, joining and the last component.
#include "platform/system/Paths.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>

namespace {

using testsupport::ScopedEnvironment;

// Pins down how path texts are expanded, joined, cut and converted, mostly with tables of an input
// and the exact text expected. These checks work on text, so the paths in the tables need not
// exist. Expansion also depends on HOME and the user database, so the tests set HOME for their own
// scope and read the database for the value to expect. The last test takes names as bytes to text
// and back, since a file name need not be valid UTF-8.
struct TextCase {
    const char* input;
    const char* expected;
};

TEST(ExpandTilde, ExpandsTheHomeFolderAndLeavesOtherTextsAlone)
{
    ScopedEnvironment home("HOME", "/home/tester");
    // Only a "~" at the very start counts, so "/abs/~/x" and "rel/~" stay as they are. "~/" loses
    // its slash, and an unknown user leaves the text unchanged.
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
    // Copied at once, because getpwnam returns storage that a later lookup may overwrite.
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
    // Slashes on both sides of the joint collapse: "/a//" and "/b" give "/a/b". An empty part adds
    // no slash, so "" and "b" stay the relative "b".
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

TEST(NativePath, EveryNameTheFileSystemReportsComesBackByteForByte)
{
    // The broken names cover stray bytes, a sequence cut short, an overlong form, an encoded
    // surrogate and a value above U+10FFFF. The literal "lone\x80" is split because the hex escape
    // would otherwise take in the "c" that follows.
    const QByteArray names[] = {
        "plain.txt",           "\xe6\x97\xa5\xe6\x9c\xac.qlm" /* 日本 */, "\xf0\x9f\x98\x80 emoji",
        "bad\xff\xfe.txt",    "cut\xe3\x81",        "overlong\xc0\xaf",
        "surrogate\xed\xa0\x80", "above\xf4\x90\x80\x80", "lone\x80" "continuation",
        "line\nbreak",         "",
    };
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toHex().toStdString());
        const QString text = platform::fromNativePath(name);
        EXPECT_EQ(platform::toNativePath(text), name);
        // Decoding replaces invalid bytes, so only valid UTF-8 survives this round trip unchanged.
        if (QString::fromUtf8(name).toUtf8() == name) {
            EXPECT_EQ(text, QString::fromUtf8(name));  // valid UTF-8 reads as the text it spells
        }
    }
    // A byte that does not decode becomes a lone low surrogate, 0xDC00 plus the byte: 0xFF gives
    // 0xDCFF.
    EXPECT_EQ(platform::fromNativePath("a\xff"), QStringLiteral("a") + QChar(0xDCFF));
    // A lone surrogate that stands for no byte has no byte form of its own.
    EXPECT_EQ(platform::toNativePath(QString(QChar(0xD800))), QByteArray("\xef\xbf\xbd"));
}

}  // namespace
