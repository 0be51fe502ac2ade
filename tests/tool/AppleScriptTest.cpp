// Tests of the AppleScript topic: source run by the interpreter, shell lines, URLs handed to a
// recording stand-in for the desktop's handler, and the image script against a recording
// stand-in for the image tool.
#include "tool/Tool+AppleScript.h"

#include "platform/FileHandle.h"
#include "platform/Paths.h"
#include "platform/ShellQuoting.h"
#include "support/TemporaryFolder.h"
#include "text/PrintQString.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <optional>

namespace {

class AppleScriptTest : public testsupport::TemporaryFolderTest {
protected:
    // An executable shell script at relative that records its arguments, each followed by a NUL
    // byte, in the file record (written whole, then renamed into place), and exits with status.
    QString writeRecordingProgram(const QString& relative, const QString& record, int status = 0)
    {
        const QString quoted = platform::quoteForShell(record);
        const QByteArray script = "#!/bin/sh\nprintf '%s\\0' \"$@\" > " + quoted.toUtf8() + ".part && /bin/mv " +
                                  quoted.toUtf8() + ".part " + quoted.toUtf8() + "\nexit " +
                                  QByteArray::number(status) + "\n";
        const QString path = writeFile(relative, script);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // The arguments a recording program received, once its record is there.
    static std::optional<QList<QByteArray>> recordedArguments(const QString& record, int waitSeconds = 0)
    {
        for (int tries = 0; !QFile::exists(record) && tries < waitSeconds * 20; ++tries)
            QThread::msleep(50);
        const std::optional<QByteArray> bytes = testsupport::readWholeFile(record);
        if (!bytes)
            return std::nullopt;
        QList<QByteArray> arguments = bytes->split('\0');
        arguments.removeLast();  // after the last NUL
        return arguments;
    }
};

TEST(AppleScriptWithString, GivesTheResultAsTextOrNull)
{
    EXPECT_EQ(Tool::appleScriptWithString(QStringLiteral("return \"hello\"")), QStringLiteral("hello"));
    EXPECT_EQ(Tool::appleScriptWithString(QStringLiteral("3 + 4")), QStringLiteral("7"));
    EXPECT_EQ(Tool::appleScriptWithString(QStringLiteral("5 / 2")), QStringLiteral("2.5"));
    EXPECT_TRUE(Tool::appleScriptWithString(QStringLiteral("\"\"")).isEmpty());
    EXPECT_FALSE(Tool::appleScriptWithString(QStringLiteral("\"\"")).isNull());
    EXPECT_TRUE(Tool::appleScriptWithString(QStringLiteral("set x to")).isNull());
    EXPECT_TRUE(Tool::appleScriptWithString(QString()).isNull());  // nothing run, no result
}

TEST(AsShellWithString, GivesTheCommandsOutputOrNull)
{
    EXPECT_EQ(Tool::asShellWithString(QStringLiteral("echo \\\"a  b\\\" \\\\")), QStringLiteral("a  b \\\n"));
    EXPECT_EQ(Tool::asShellWithString(QStringLiteral("printf x; echo warning >&2")), QStringLiteral("x"));
    EXPECT_TRUE(Tool::asShellWithString(QStringLiteral("echo out; exit 1")).isNull());
    // An unescaped quote ends the literal early: the script no longer parses.
    EXPECT_TRUE(Tool::asShellWithString(QStringLiteral("echo \"a\"")).isNull());
}

TEST_F(AppleScriptTest, OpenUrlHandsTheUrlToXdgOpen)
{
    const QString record = pathOf(QStringLiteral("xdg-open.args"));
    writeRecordingProgram(QStringLiteral("bin/xdg-open"), record);
    writeRecordingProgram(QStringLiteral("bin/gio"), pathOf(QStringLiteral("gio.args")));
    testsupport::ScopedEnvironment path("PATH", QFile::encodeName(pathOf(QStringLiteral("bin"))));

    const QString url = QStringLiteral("https://example.com/a b?q=1&r=\u65E5\u672C#top");
    EXPECT_TRUE(Tool::asOpenUrl(url));
    const std::optional<QList<QByteArray>> arguments = recordedArguments(record, 30);
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, QList<QByteArray>{url.toUtf8()});
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("gio.args"))));
}

TEST_F(AppleScriptTest, OpenUrlFallsBackToGioAndUndoesTheCallersEscapes)
{
    const QString record = pathOf(QStringLiteral("gio.args"));
    writeRecordingProgram(QStringLiteral("bin/gio"), record);
    testsupport::ScopedEnvironment path("PATH", QFile::encodeName(pathOf(QStringLiteral("bin"))));

    EXPECT_TRUE(Tool::asOpenUrl(QStringLiteral("https://example.com/?q=\\\"x\\\"&p=a\\\\b")));
    const std::optional<QList<QByteArray>> arguments = recordedArguments(record, 30);
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, (QList<QByteArray>{"open", "https://example.com/?q=\"x\"&p=a\\b"}));
}

TEST_F(AppleScriptTest, OpenUrlFailsWithoutAHandlerOrAUrl)
{
    makeFolder(QStringLiteral("empty"));
    testsupport::ScopedEnvironment path("PATH", QFile::encodeName(pathOf(QStringLiteral("empty"))));
    EXPECT_FALSE(Tool::asOpenUrl(QStringLiteral("https://example.com/")));

    writeRecordingProgram(QStringLiteral("bin/xdg-open"), pathOf(QStringLiteral("xdg-open.args")));
    testsupport::ScopedEnvironment withHandler("PATH", QFile::encodeName(pathOf(QStringLiteral("bin"))));
    EXPECT_FALSE(Tool::asOpenUrl(QString()));
    EXPECT_FALSE(Tool::asOpenUrl(QStringLiteral("")));
}

TEST_F(AppleScriptTest, OpenUrlRefusesAQuoteThatWouldEndTheLiteral)
{
    writeRecordingProgram(QStringLiteral("bin/xdg-open"), pathOf(QStringLiteral("xdg-open.args")));
    testsupport::ScopedEnvironment path("PATH", QFile::encodeName(pathOf(QStringLiteral("bin"))));
    const QString marker = pathOf(QStringLiteral("injected"));
    const QString command = QStringLiteral("(do shell script \"/usr/bin/touch ") + marker + QStringLiteral("\")");

    const QString urls[] = {
        QStringLiteral("https://example.com/\"x"),
        QStringLiteral("x\" & ") + command + QStringLiteral(" & \""),
        // The backslash escapes the backslash before it, not the quote.
        QStringLiteral("x\\\\\" & ") + command + QStringLiteral(" & \""),
    };
    for (const QString& url : urls) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_FALSE(Tool::asOpenUrl(url));
    }
    EXPECT_FALSE(QFile::exists(marker));
    // Nothing was handed on: the handler's record only ever shows the next, sound call.
    ASSERT_TRUE(Tool::asOpenUrl(QStringLiteral("https://example.com/next")));
    const std::optional<QList<QByteArray>> arguments = recordedArguments(pathOf(QStringLiteral("xdg-open.args")), 30);
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, QList<QByteArray>{"https://example.com/next"});
}

class ImageScriptTest : public AppleScriptTest {
protected:
    void SetUp() override
    {
        writeRecordingProgram(QStringLiteral("libexec/sips"), record());
        libexec_.emplace("BRENVO_LIBEXEC_DIR", QFile::encodeName(pathOf(QStringLiteral("libexec"))));
    }

    QString record() const { return pathOf(QStringLiteral("sips.args")); }

    // A source file at the name given as bytes, since some of the names are not UTF-8.
    QString writeSource(const QByteArray& name)
    {
        const QString path = platform::fromNativePath(QFile::encodeName(root()) + '/' + name);
        EXPECT_TRUE(platform::writeNewFile(path, "not an image; the stand-in tool does not look").ok());
        return path;
    }

private:
    std::optional<testsupport::ScopedEnvironment> libexec_;
};

TEST_F(ImageScriptTest, RunsTheImageToolOnExactlyThePaths)
{
    const QByteArray names[] = {
        "plain.jpg",
        "with blanks and \"quotes\".jpg",
        "back\\slash\\.jpg",
        "line\nfeed\r\nand return.jpg",
        "\\\" & (do shell script \"id\") & \\\".jpg",
        "-leading dash.jpg",
        "\xE6\x97\xA5\xE6\x9C\xAC.jpg",
        "not utf-8 \xFF\xC3(.jpg",
    };
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(record());
        const QString source = writeSource(name);
        const QString target = platform::fromNativePath(QFile::encodeName(root()) + "/out " + name);
        EXPECT_TRUE(Tool::asImageFileResizeWithOrgFilerPath(source, target, 640));
        const std::optional<QList<QByteArray>> arguments = recordedArguments(record());
        ASSERT_TRUE(arguments.has_value());
        const QList<QByteArray> expected{"-s", "formatOptions", "high", "-Z", "640",
                                         platform::toNativePath(source), "--out", platform::toNativePath(target)};
        EXPECT_EQ(*arguments, expected);
    }
}

TEST_F(ImageScriptTest, FailsWithoutRunningTheToolForABadSourceOrSize)
{
    const QString source = writeSource("a.jpg");
    const QString target = pathOf(QStringLiteral("b.jpg"));
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(pathOf(QStringLiteral("missing.jpg")), target, 100));
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(makeFolder(QStringLiteral("folder.jpg")), target, 100));
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(source, target, 0));
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(source, target, -5));
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(source, QString(), 100));
    EXPECT_FALSE(QFile::exists(record()));
}

TEST_F(ImageScriptTest, AFailingToolMakesTheScriptFail)
{
    writeRecordingProgram(QStringLiteral("libexec/sips"), record(), 1);
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(writeSource("a.jpg"), pathOf(QStringLiteral("b.jpg")), 100));
    EXPECT_TRUE(QFile::exists(record()));
}

}  // namespace
