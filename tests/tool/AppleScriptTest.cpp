// Tests of the AppleScript topic: source run by the interpreter, shell lines, URLs handed to a
// recording stand-in for the desktop's handler, and the image script against a recording
// stand-in for the image tool and against the real one.
#include "tool/Tool+AppleScript.h"

#include "platform/script/Script.h"
#include "platform/system/FileHandle.h"
#include "platform/system/Paths.h"
#include "platform/system/ShellQuoting.h"
#include "support/FakeImageTool.h"
#include "support/JpegFixture.h"
#include "support/TemporaryFolder.h"
#include "text/PrintQString.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QThread>

#include <memory>
#include <optional>
#include <string>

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
        return writeProgram(relative, script);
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

// What the image tool prints for `-g allxml` of an image in the given format.
QByteArray propertiesOfFormat(const char* format)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                             "<key>format</key><string>") +
           format + QByteArrayLiteral("</string>\n<key>pixelWidth</key><integer>8</integer>\n</dict>\n</plist>\n");
}

class ImageScriptTest : public AppleScriptTest {
protected:
    QString toolFolder() const { return pathOf(QStringLiteral("libexec")); }

    // A stand-in tool that takes every file for a JPEG image and writes nothing.
    std::unique_ptr<testsupport::FakeImageTool> jpegTool() const
    {
        return testsupport::FakeImageTool::answering(toolFolder(), propertiesOfFormat("jpeg"), 0);
    }

    // True when the stand-in never got to writing: no run, or only the format query.
    bool neverWrote(const testsupport::FakeImageTool& tool) const
    {
        const std::optional<QStringList> arguments = tool.arguments();
        return !arguments || arguments->value(0) == QStringLiteral("-g");
    }

    // A file at the name given as bytes below root(), since some of the names are not UTF-8.
    QString writeNamed(const QByteArray& name, const QByteArray& content = "not an image; a stand-in does not look")
    {
        const QString path = platform::fromNativePath(QFile::encodeName(root()) + '/' + name);
        EXPECT_TRUE(platform::writeNewFile(path, content).ok());
        return path;
    }
};

// Names that the script's literals must carry exactly: quotes, backslashes, line ends, text that
// would be script if a quote ended the literal, and bytes that are not UTF-8.
const QByteArray hostileNames[] = {
    "plain.jpg",
    "with blanks and \"quotes\".jpg",
    "back\\slash\\.jpg",
    "line\nfeed\r\nand return.jpg",
    "\\\" & (do shell script \"id\") & \\\".jpg",
    "-leading dash.jpg",
    "\xE6\x97\xA5\xE6\x9C\xAC.jpg",
    "not utf-8 \xFF\xC3(.jpg",
};

TEST_F(ImageScriptTest, RunsTheImageToolOnExactlyThePaths)
{
    const auto tool = jpegTool();
    for (const QByteArray& name : hostileNames) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(toolFolder() + QStringLiteral("/args"));
        const QString source = writeNamed(name);
        const QString target = platform::fromNativePath(QFile::encodeName(root()) + "/out " + name);
        EXPECT_TRUE(Tool::asImageFileResizeWithOrgFilerPath(source, target, 640));
        EXPECT_EQ(tool->arguments(),
                  (QStringList{QStringLiteral("-s"), QStringLiteral("formatOptions"), QStringLiteral("high"),
                               QStringLiteral("-Z"), QStringLiteral("640"), source, QStringLiteral("--out"), target}));
    }
}

TEST_F(ImageScriptTest, FailsWithoutWritingForABadSourceOrSize)
{
    const auto tool = jpegTool();
    const QString source = writeNamed("a.jpg");
    const QString target = pathOf(QStringLiteral("b.jpg"));
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(pathOf(QStringLiteral("missing.jpg")), target, 100));
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(makeFolder(QStringLiteral("folder.jpg")), target, 100));
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(source, target, 0));
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(source, target, -5));
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(source, QString(), 100));
    EXPECT_TRUE(neverWrote(*tool));

    // The tool keeps the source's format, so a PNG is never written under a JPEG's name.
    const auto pngTool = testsupport::FakeImageTool::answering(toolFolder(), propertiesOfFormat("png"), 0);
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(source, target, 100));
    EXPECT_TRUE(neverWrote(*pngTool));
}

TEST_F(ImageScriptTest, AFailingToolMakesTheScriptFail)
{
    const QString source = writeNamed("a.jpg");
    for (const QByteArray& answer : {QByteArray("no good"), propertiesOfFormat("jpeg")}) {
        const auto failing = testsupport::FakeImageTool::answering(toolFolder(), answer, 1);
        EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(source, pathOf(QStringLiteral("b.jpg")), 100));
        EXPECT_TRUE(failing->arguments().has_value());
    }
    const auto noFormat = testsupport::FakeImageTool::answering(toolFolder(), "not a property list", 0);
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(source, pathOf(QStringLiteral("b.jpg")), 100));
    const auto unstartable = testsupport::FakeImageTool::unstartable(toolFolder());
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(source, pathOf(QStringLiteral("b.jpg")), 100));
}

TEST_F(ImageScriptTest, ScalesARealJpegWithTheImageTool)
{
    testsupport::JpegFixture landscape;
    landscape.width = 200;
    landscape.height = 100;
    testsupport::JpegFixture portrait;
    portrait.width = 90;
    portrait.height = 180;
    struct Case {
        const testsupport::JpegFixture* fixture;
        int size;
        int width;
        int height;
    };
    const Case cases[] = {{&landscape, 50, 50, 25}, {&portrait, 60, 30, 60}, {&landscape, 400, 400, 200}};
    for (const QByteArray& name : hostileNames) {
        for (const Case& each : cases) {
            SCOPED_TRACE(name.toStdString() + " at " + std::to_string(each.size));
            const QString source = writeNamed(name, {});
            ASSERT_TRUE(testsupport::writeJpeg(source, *each.fixture));
            const QString target = platform::fromNativePath(QFile::encodeName(root()) + "/scaled " + name);
            ASSERT_TRUE(Tool::asImageFileResizeWithOrgFilerPath(source, target, each.size));
            const std::optional<testsupport::DecodedJpeg> scaled = testsupport::decodeJpeg(target);
            ASSERT_TRUE(scaled.has_value());
            EXPECT_EQ(scaled->width, each.width);
            EXPECT_EQ(scaled->height, each.height);
        }
    }
    // A PNG source would come out as a PNG file: refused, nothing written.
    QImage png(40, 20, QImage::Format_RGB32);
    png.fill(Qt::darkCyan);
    ASSERT_TRUE(png.save(pathOf(QStringLiteral("picture.png")), "PNG"));
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(pathOf(QStringLiteral("picture.png")),
                                                         pathOf(QStringLiteral("picture.jpg")), 10));
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("picture.jpg"))));
    // A file that is no image at all fails at "open".
    EXPECT_FALSE(Tool::asImageFileResizeWithOrgFilerPath(writeNamed("text.jpg", "plain text"),
                                                         pathOf(QStringLiteral("text-out.jpg")), 10));
}

// "scale" and "save" name their image before their operand runs; an operand that opens more
// images grows the interpreter's list of them, and the command must still act on its own.
TEST_F(ImageScriptTest, AnOperandThatOpensImagesLeavesTheCommandsImageAlone)
{
    testsupport::JpegFixture landscape;
    landscape.width = 200;
    landscape.height = 100;
    testsupport::JpegFixture portrait;
    portrait.width = 90;
    portrait.height = 180;
    const QString first = pathOf(QStringLiteral("landscape.jpg"));
    const QString other = pathOf(QStringLiteral("portrait.jpg"));
    ASSERT_TRUE(testsupport::writeJpeg(first, landscape));
    ASSERT_TRUE(testsupport::writeJpeg(other, portrait));
    const QString openOther = QStringLiteral("((open ") + platform::script::quoteForScript(other) + QStringLiteral(") = 1)");
    const QString script =
        QStringLiteral("tell application \"Image Events\"\n") +
        QStringLiteral("set img to open ") + platform::script::quoteForScript(first) + u'\n' +
        QStringLiteral("scale img to size (do shell script \"printf 50; : \" & ") + openOther + QStringLiteral(")\n") +
        QStringLiteral("save img as JPEG in ") + platform::script::quoteForScript(pathOf(QStringLiteral("scaled-"))) +
        QStringLiteral(" & ") + openOther + QStringLiteral(" & ") + openOther + QStringLiteral(" & \".jpg\"\n") +
        QStringLiteral("end tell\n");
    const platform::script::ScriptRun run = platform::script::runScript(script);
    ASSERT_TRUE(run.status.ok()) << run.status.message.toStdString();
    const std::optional<testsupport::DecodedJpeg> scaled = testsupport::decodeJpeg(pathOf(QStringLiteral("scaled-falsefalse.jpg")));
    ASSERT_TRUE(scaled.has_value());
    EXPECT_EQ(scaled->width, 50);
    EXPECT_EQ(scaled->height, 25);
}

}  // namespace
