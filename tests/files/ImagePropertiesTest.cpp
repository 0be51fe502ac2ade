// Tests of imageFilePropertys and narrowWidthOfImageFile, through the real image tool and through
// a recording stand-in that answers what a test needs.
#include "files/BrenvoPath.h"

#include "platform/system/Log.h"
#include "support/FakeImageTool.h"
#include "support/JpegFixture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeImageTool;
using testsupport::JpegFixture;

// This text is compared as part of the whole message list, so a second message or a changed word
// fails a test just as a missing line does.
const QString exceptionLine = QStringLiteral("imageFilePropertys Exception!!!");

// Puts the XML declaration and the plist root around body, so a test spells out only the top
// value. The body is bytes, not a QString, which lets a case hold bytes that are not valid UTF-8.
QByteArray plist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

class ImageProperties : public testsupport::TemporaryFolderTest {
protected:
    QString jpeg(const QString& name, int width, int height, int orientation = 0)
    {
        JpegFixture fixture;
        fixture.width = width;
        fixture.height = height;
        fixture.orientation = orientation;
        // The make goes in only together with an orientation: jpeg(name, 400, 300, 6) carries
        // both, while the default 0 leaves the make empty.
        fixture.make = orientation != 0 ? "Brenvo Optics" : "";
        const QString path = pathOf(name);
        // An ASSERT would not compile here because it returns void, so a failed write is recorded
        // and the path is handed back all the same.
        EXPECT_TRUE(testsupport::writeJpeg(path, fixture));
        return path;
    }

    QString toolFolder() const { return pathOf(QStringLiteral("libexec")); }
};

TEST_F(ImageProperties, HandsOverEverythingTheToolReportsTyped)
{
    const QString photo = jpeg(QStringLiteral("photo.jpg"), 400, 300, 6);
    platform::LogCapture log;
    const std::optional<QVariantMap> properties = BrenvoPath::imageFilePropertys(photo);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->value(QStringLiteral("pixelWidth")), QVariant(qint64{400}));
    // QVariant compares numbers by value across types, so the equality above would also accept a
    // plain int. The type needs its own check.
    EXPECT_EQ(properties->value(QStringLiteral("pixelWidth")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(properties->value(QStringLiteral("pixelHeight")), QVariant(qint64{300}));
    // Only the type is checked, since the fixture sets no resolution to compare with.
    EXPECT_EQ(properties->value(QStringLiteral("dpiWidth")).typeId(), QMetaType::Double);
    EXPECT_EQ(properties->value(QStringLiteral("hasAlpha")), QVariant(false));
    EXPECT_EQ(properties->value(QStringLiteral("format")), QVariant(QStringLiteral("jpeg")));
    EXPECT_EQ(properties->value(QStringLiteral("orientation")), QVariant(qint64{6}));
    EXPECT_EQ(properties->value(QStringLiteral("make")), QVariant(QStringLiteral("Brenvo Optics")));
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(ImageProperties, NarrowWidthIsTheShorterSide)
{
    struct Case {
        const char* name;
        int width;
        int height;
    };
    // Both oblong cases expect 300, once from the height and once from the width, so code that
    // read one fixed side would fail one of them.
    for (const Case& each : {Case{"landscape", 400, 300}, Case{"portrait", 300, 400}, Case{"square", 50, 50}}) {
        SCOPED_TRACE(each.name);
        const QString path = jpeg(QString::fromLatin1(each.name) + QStringLiteral(".jpg"), each.width, each.height);
        EXPECT_EQ(BrenvoPath::narrowWidthOfImageFile(path), std::min(each.width, each.height));
    }
}

TEST_F(ImageProperties, ANullSubjectRunsNothing)
{
    const auto tool = FakeImageTool::answering(toolFolder(), plist("<dict/>"), 0);
    platform::LogCapture log;
    EXPECT_FALSE(BrenvoPath::imageFilePropertys(QString()));
    EXPECT_EQ(BrenvoPath::narrowWidthOfImageFile(QString()), 0);
    EXPECT_FALSE(tool->arguments());
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(ImageProperties, TheSubjectIsTheThirdArgumentUnchanged)
{
    const auto tool = FakeImageTool::answering(toolFolder(), plist("<dict/>"), 0);
    // Each subject must arrive as one argument with no expansion, quoting or splitting. The last
    // one is empty but not null, and unlike a null subject it does run the tool.
    for (const QString& subject : {QStringLiteral("~/a photo.jpg"), QStringLiteral("it's \"quoted\".jpg"),
                                   QStringLiteral("a;rm -rf b.jpg"), QStringLiteral("-x.jpg"), QStringLiteral("")}) {
        SCOPED_TRACE(subject.toStdString());
        ASSERT_TRUE(BrenvoPath::imageFilePropertys(subject));
        // The whole list is compared, so an extra argument, such as a separator before "-x.jpg",
        // would fail as well.
        EXPECT_EQ(tool->arguments(), (QStringList{QStringLiteral("-g"), QStringLiteral("allxml"), subject}));
    }
}

TEST_F(ImageProperties, FailuresGiveNullAndLogOnlyWhenTheToolCouldNotBeRunOrRead)
{
    struct Case {
        const char* name;
        QByteArray output;
        int status;
        bool logged;
    };
    // The first case prints a valid dictionary, so only its status 1 can cause the null. In the
    // second, byte E9 opens a multi-byte UTF-8 sequence that "<" cannot continue. Both stay
    // silent; the remaining three exit with 0 but yield no dictionary, and are logged.
    const std::vector<Case> cases = {
        {"a status other than 0", plist("<dict><key>pixelWidth</key><integer>4</integer></dict>"), 1, false},
        {"output that is not UTF-8", plist("<dict><key>make</key><string>caf\xE9</string></dict>"), 0, false},
        {"output that is no property list", "pixelWidth: 4000\n", 0, true},
        {"nothing printed", "", 0, true},
        {"an array at the top", plist("<array><integer>4</integer></array>"), 0, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto tool = FakeImageTool::answering(toolFolder(), each.output, each.status);
        platform::LogCapture log;
        EXPECT_FALSE(BrenvoPath::imageFilePropertys(QStringLiteral("/any.jpg")));
        EXPECT_EQ(log.messages(), each.logged ? QStringList{exceptionLine} : QStringList{});
    }

    // This tool gives neither output nor a status. Two calls leave exactly two lines, which shows
    // that narrowWidthOfImageFile logs through the same path and adds nothing of its own.
    const auto tool = FakeImageTool::unstartable(toolFolder());
    platform::LogCapture log;
    EXPECT_FALSE(BrenvoPath::imageFilePropertys(QStringLiteral("/any.jpg")));
    EXPECT_EQ(BrenvoPath::narrowWidthOfImageFile(QStringLiteral("/any.jpg")), 0);
    EXPECT_EQ(log.messages(), (QStringList{exceptionLine, exceptionLine}));
}

TEST_F(ImageProperties, TheRealToolRefusingAFileLogsNothingOfOurs)
{
    // The suffix promises a picture but the content is text, so the refusal comes from the real
    // tool. It is treated like a status other than 0: null, and no line.
    const QString text = writeFile(QStringLiteral("notes.jpg"), "not a picture\n");
    platform::LogCapture log;
    EXPECT_FALSE(BrenvoPath::imageFilePropertys(text));
    EXPECT_FALSE(BrenvoPath::imageFilePropertys(pathOf(QStringLiteral("missing.jpg"))));
    EXPECT_EQ(BrenvoPath::narrowWidthOfImageFile(text), 0);
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(ImageProperties, OutputLargerThanAPipeIsReadWhole)
{
    // At 1,048,576 bytes this exceeds the usual 64 KiB pipe buffer. A reader that waited for the
    // tool to exit before reading would hang, as the tool would be blocked writing.
    const QByteArray longText(1024 * 1024, 'x');
    // pixelWidth comes after the long text, so it is found only if the tail was read too.
    const auto tool = FakeImageTool::answering(
        toolFolder(), plist("<dict><key>comment</key><string>" + longText + "</string><key>pixelWidth</key><integer>7</integer></dict>"), 0);
    const std::optional<QVariantMap> properties = BrenvoPath::imageFilePropertys(QStringLiteral("/any.jpg"));
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->value(QStringLiteral("comment")).toString().size(), longText.size());
    EXPECT_EQ(properties->value(QStringLiteral("pixelWidth")).toLongLong(), 7);
}

TEST_F(ImageProperties, NarrowWidthReadsTheValuesAsIntegers)
{
    struct Case {
        const char* name;
        QByteArray dict;
        int expected;
    };
    // A missing side counts as 0, and the smaller of 400 and 0 is 0. Texts give their leading
    // number, so " 640px" and "480 px" yield 480. Reals are cut, not rounded: 300.9 becomes 300. A
    // negative side is kept, and two sides above 2147483647 end at that limit instead of wrapping.
    const std::vector<Case> cases = {
        {"no pixelHeight", "<key>pixelWidth</key><integer>400</integer>", 0},
        {"no pixelWidth", "<key>pixelHeight</key><integer>300</integer>", 0},
        {"texts with units", "<key>pixelWidth</key><string> 640px</string><key>pixelHeight</key><string>480 px</string>", 480},
        {"reals", "<key>pixelWidth</key><real>300.9</real><key>pixelHeight</key><real>400.2</real>", 300},
        {"a negative side", "<key>pixelWidth</key><integer>-5</integer><key>pixelHeight</key><integer>10</integer>", -5},
        {"beyond the int range", "<key>pixelWidth</key><integer>9000000000</integer><key>pixelHeight</key><integer>9100000000</integer>",
         2147483647},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto tool = FakeImageTool::answering(toolFolder(), plist("<dict>" + each.dict + "</dict>"), 0);
        EXPECT_EQ(BrenvoPath::narrowWidthOfImageFile(QStringLiteral("/any.jpg")), each.expected);
    }
}

}  // namespace
