// Tests of the four jpegFileResizeWithPath forms: the argument list the image tool receives, the
// size of what it writes, and the log line of each refusal.
#include "tool/Tool+Image.h"

#include "platform/system/Log.h"
#include "support/FakeImageTool.h"
#include "support/JpegFixture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

namespace {

using testsupport::FakeImageTool;
using testsupport::JpegFixture;

// The prefix of refusals logged by the longer-side form. The shorter-side form hands over to that
// one after working out the size, so its callers can see this prefix as well.
const QString wideSignature = QStringLiteral("+[Tool(Image) jpegFileResizeWithPath:resizePath:resizeWidePix:compressQuality:]");
const QString narrowSignature =
    QStringLiteral("+[Tool(Image) jpegFileResizeWithPath:resizePath:resizeNarrowPix:compressQuality:]");

// The list expected for a scaling run. -Z takes the bound for the longer side, which is why the
// shorter-side form has to convert its number first. Paths are separate elements and carry no
// quoting.
QStringList toolArguments(const QString& quality, const QString& size, const QString& source, const QString& target)
{
    return {QStringLiteral("-s"), QStringLiteral("formatOptions"), quality, QStringLiteral("-Z"), size, source,
            QStringLiteral("--out"), target};
}

// Each part is a whole key with its value, or empty to leave the key out, so a case can also
// choose the type of the value.
QByteArray sizePlist(const QByteArray& height, const QByteArray& width)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + height + width + "</dict></plist>\n";
}

class ImageResize : public testsupport::TemporaryFolderTest {
protected:
    // Writes a single-colour JPEG of the given size into the temporary folder and returns its full
    // path. EXPECT is used because ASSERT needs a function that returns void.
    QString jpeg(const QString& name, int width, int height)
    {
        JpegFixture fixture;
        fixture.width = width;
        fixture.height = height;
        fixture.quality = 60;
        // Flat colour: the big fixtures are about their size, and flat is quick to write.
        fixture.paint = [](int, int, std::uint8_t* rgb) { rgb[0] = 120; rgb[1] = 140; rgb[2] = 160; };
        const QString path = pathOf(name);
        EXPECT_TRUE(testsupport::writeJpeg(path, fixture));
        return path;
    }

    QString toolFolder() const { return pathOf(QStringLiteral("libexec")); }
};

TEST_F(ImageResize, TheShorterSideBecomesALongerSideTarget)
{
    const auto tool = FakeImageTool::passingThrough(toolFolder());
    // expectedLonger is the number the tool must be given; outWidth and outHeight are the size of
    // the picture it then writes.
    struct Case {
        int width;
        int height;
        int narrow;
        QString quality;  // null: the form without quality, which passes "high"
        int expectedLonger;
        int outWidth;
        int outHeight;
    };
    // The longer side is narrow / shorter * longer, truncated: 1000 / 3000 * 4000 = 1333.3 gives
    // 1333. The division comes first, which matters in the last case, since multiplying first
    // would give exactly 864. With 863 the shorter side becomes 863 * 2500 / 3000 = 719, one less
    // than asked for.
    const std::vector<Case> cases = {
        {4000, 3000, 1000, QStringLiteral("75"), 1333, 1333, 1000},
        {3000, 4000, 1000, QString(), 1333, 1000, 1333},
        {3000, 2000, 1000, QStringLiteral("normal"), 1500, 1500, 1000},
        {500, 500, 250, QString(), 250, 250, 250},
        // 720 / 2500 is just below 0.288 in double precision: 863.99..., truncated.
        {3000, 2500, 720, QStringLiteral("best"), 863, 863, 719},
    };
    for (const Case& each : cases) {
        // The sizes differ from case to case, so the file names made from them do not collide.
        const QString name = QStringLiteral("%1x%2").arg(each.width).arg(each.height);
        SCOPED_TRACE(name.toStdString());
        const QString source = jpeg(name + QStringLiteral(".jpg"), each.width, each.height);
        const QString target = pathOf(name + QStringLiteral(" small.jpg"));
        platform::LogCapture log;
        // A null quality has to select the overload without that parameter; passed on as an
        // argument it would be refused, as RefusalsLogTheirLine shows.
        const bool resized = each.quality.isNull()
                                 ? Tool::jpegFileResizeWithPath(source, target, Tool::ResizeNarrowPix{each.narrow})
                                 : Tool::jpegFileResizeWithPath(source, target, Tool::ResizeNarrowPix{each.narrow}, each.quality);
        EXPECT_TRUE(resized);
        // The shorter-side form runs the tool twice, first to ask for the size and then to scale.
        // The arguments seen here are those of the later run.
        EXPECT_EQ(tool->arguments(), toolArguments(each.quality.isNull() ? QStringLiteral("high") : each.quality,
                                                   QString::number(each.expectedLonger), source, target));
        const std::optional<testsupport::DecodedJpeg> output = testsupport::decodeJpeg(target);
        // An ASSERT, because the lines below read through the optional.
        ASSERT_TRUE(output);
        EXPECT_EQ(output->width, each.outWidth);
        EXPECT_EQ(output->height, each.outHeight);
        EXPECT_TRUE(log.messages().isEmpty());
    }
}

TEST_F(ImageResize, TheLongerSideFormsPassTheirArgumentsInOrder)
{
    const auto tool = FakeImageTool::passingThrough(toolFolder());
    // Blank, semicolon and quotes would be split or interpreted by a shell; they have to arrive as
    // part of one argument.
    const QString source = jpeg(QStringLiteral("-a photo; 'x'.jpg"), 300, 200);
    const QString target = pathOf(QStringLiteral("out \"1\".jpg"));
    EXPECT_TRUE(Tool::jpegFileResizeWithPath(source, target, Tool::ResizeWidePix{120}, QStringLiteral("40")));
    EXPECT_EQ(tool->arguments(), toolArguments(QStringLiteral("40"), QStringLiteral("120"), source, target));
    EXPECT_EQ(testsupport::decodeJpeg(target)->width, 120);

    // The target is larger than the 300 x 200 source, and the picture is enlarged: 200 * 600 / 300
    // gives the height of 400.
    EXPECT_TRUE(Tool::jpegFileResizeWithPath(source, target, Tool::ResizeWidePix{600}));
    EXPECT_EQ(tool->arguments(), toolArguments(QStringLiteral("high"), QStringLiteral("600"), source, target));
    EXPECT_EQ(testsupport::decodeJpeg(target)->height, 400);

    // No range check here: the tool gets the number and refuses it, without a line of ours.
    platform::LogCapture log;
    EXPECT_FALSE(Tool::jpegFileResizeWithPath(source, target, Tool::ResizeWidePix{-3}, QStringLiteral("high")));
    EXPECT_EQ(tool->arguments(), toolArguments(QStringLiteral("high"), QStringLiteral("-3"), source, target));
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(ImageResize, TheSameFileUnderTwoSpellingsIsNotCaughtHereAndStillWorks)
{
    const auto tool = FakeImageTool::passingThrough(toolFolder());
    const QString source = jpeg(QStringLiteral("same.jpg"), 400, 300);
    // The check for equal paths compares text, so a doubled slash gets past it. The tool then
    // reads and writes the same file, and the source itself ends up 200 wide.
    const QString doubled = root() + QStringLiteral("//same.jpg");
    EXPECT_TRUE(Tool::jpegFileResizeWithPath(source, doubled, Tool::ResizeWidePix{200}));
    EXPECT_EQ(testsupport::decodeJpeg(source)->width, 200);
}

TEST_F(ImageResize, RefusalsLogTheirLine)
{
    const QString source = jpeg(QStringLiteral("photo.jpg"), 64, 48);
    const QString target = pathOf(QStringLiteral("out.jpg"));
    const QString missing = pathOf(QStringLiteral("missing.jpg"));
    const QString high = QStringLiteral("high");
    // The call is stored as a function so that each case can choose its overload and run after the
    // fake tool and the log capture are in place. toolRuns tells a refusal made before any process
    // was started from one made after.
    struct Case {
        const char* name;
        std::function<bool()> call;
        QString line;  // empty: nothing logged
        bool toolRuns;
    };
    // A null path is printed as "(null)". In the last case the one run is the question for the
    // size: 64 x 48 is usable, and the equal paths stop the call before any scaling.
    const std::vector<Case> cases = {
        {"null source", [&] { return Tool::jpegFileResizeWithPath(QString(), target, Tool::ResizeWidePix{10}, high); },
         wideSignature + QStringLiteral("(55) ParaNG"), false},
        {"null target", [&] { return Tool::jpegFileResizeWithPath(source, QString(), Tool::ResizeWidePix{10}); },
         wideSignature + QStringLiteral("(55) ParaNG"), false},
        {"same text", [&] { return Tool::jpegFileResizeWithPath(source, source, Tool::ResizeWidePix{10}, high); },
         wideSignature + QStringLiteral("(52) ParaNG path==resizePath"), false},
        {"null quality", [&] { return Tool::jpegFileResizeWithPath(source, target, Tool::ResizeWidePix{10}, QString()); },
         wideSignature + QStringLiteral("(48) Exception!!!"), false},
        {"tool refuses the source", [&] { return Tool::jpegFileResizeWithPath(missing, target, Tool::ResizeWidePix{10}); },
         QString(), true},
        {"narrow, null source", [&] { return Tool::jpegFileResizeWithPath(QString(), target, Tool::ResizeNarrowPix{10}); },
         QStringLiteral("Image info NG --- (null)"), false},
        {"narrow, no properties", [&] { return Tool::jpegFileResizeWithPath(missing, target, Tool::ResizeNarrowPix{10}, high); },
         QStringLiteral("Image info NG --- ") + missing, true},
        // The narrow form reads the size first, so the equal paths are caught only afterwards.
        {"narrow, same text", [&] { return Tool::jpegFileResizeWithPath(source, source, Tool::ResizeNarrowPix{10}); },
         wideSignature + QStringLiteral("(52) ParaNG path==resizePath"), true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A folder of its own for each case, so that arguments left by an earlier run cannot be
        // taken for this one's.
        const auto tool = FakeImageTool::passingThrough(toolFolder() + QString::fromLatin1(each.name));
        platform::LogCapture log;
        EXPECT_FALSE(each.call());
        EXPECT_EQ(log.messages(), each.line.isEmpty() ? QStringList{} : QStringList{each.line});
        EXPECT_EQ(tool->arguments().has_value(), each.toolRuns);
    }
    // Checked once after the loop, which is enough because a target written by any of the cases
    // would still be there.
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ImageResize, SizesThatCannotBeUsedAreLoggedWithTheNarrowSignature)
{
    struct Case {
        const char* name;
        QByteArray answer;
        QString line;
    };
    // This file does not exist and need not, because the fake tool gives a prepared answer instead
    // of reading a picture.
    const QString source = QStringLiteral("/photos/a b.jpg");
    // A missing key and an unusable number are logged differently: the first without a signature,
    // the second with the signature and both values. The negative width comes as a string element
    // and is still read as the number -2 before it is refused.
    const std::vector<Case> cases = {
        {"no pixelHeight", sizePlist("", "<key>pixelWidth</key><integer>40</integer>"),
         QStringLiteral("Image info NG (NoData pixelHeight or pixelWidth)--- ") + source},
        {"no pixelWidth", sizePlist("<key>pixelHeight</key><integer>40</integer>", ""),
         QStringLiteral("Image info NG (NoData pixelHeight or pixelWidth)--- ") + source},
        {"zero height", sizePlist("<key>pixelHeight</key><integer>0</integer>", "<key>pixelWidth</key><integer>40</integer>"),
         narrowSignature + QStringLiteral("(90) sizeNG ( pixelHeight=0 pixelWidth=40) --- ") + source},
        {"negative width", sizePlist("<key>pixelHeight</key><integer>30</integer>", "<key>pixelWidth</key><string>-2</string>"),
         narrowSignature + QStringLiteral("(90) sizeNG ( pixelHeight=30 pixelWidth=-2) --- ") + source},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto tool = FakeImageTool::answering(toolFolder(), each.answer, 0);
        platform::LogCapture log;
        EXPECT_FALSE(Tool::jpegFileResizeWithPath(source, pathOf(QStringLiteral("out.jpg")), Tool::ResizeNarrowPix{10}));
        EXPECT_EQ(log.messages(), QStringList{each.line});
        // Only the properties were asked for; no scaling was started.
        EXPECT_EQ(tool->arguments(), (QStringList{QStringLiteral("-g"), QStringLiteral("allxml"), source}));
    }
}

TEST_F(ImageResize, ATargetBeyondTheIntRangeIsClampedNotUndefined)
{
    // The longer side works out as 1000000 / 1 * 1000000 = 10^12, far above the largest int,
    // 2147483647. Converting such a double to int is undefined in C++, so the limit has to be
    // applied before the conversion. The fake tool answers both runs, so neither path needs a real
    // picture.
    const auto tool = FakeImageTool::answering(
        toolFolder(), sizePlist("<key>pixelHeight</key><integer>1</integer>", "<key>pixelWidth</key><integer>1000000</integer>"), 0);
    EXPECT_TRUE(Tool::jpegFileResizeWithPath(QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg"), Tool::ResizeNarrowPix{1000000}));
    EXPECT_EQ(tool->arguments(), toolArguments(QStringLiteral("high"), QStringLiteral("2147483647"), QStringLiteral("/a.jpg"),
                                               QStringLiteral("/b.jpg")));
}

TEST_F(ImageResize, AToolThatCannotStartLogsException)
{
    // A tool that cannot be started logs the same line as a null quality. A tool that starts and
    // then refuses its input gives false with no line, as in RefusalsLogTheirLine.
    const auto tool = FakeImageTool::unstartable(toolFolder());
    platform::LogCapture log;
    EXPECT_FALSE(Tool::jpegFileResizeWithPath(QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg"), Tool::ResizeWidePix{10}));
    EXPECT_EQ(log.messages(), QStringList{wideSignature + QStringLiteral("(48) Exception!!!")});
}

}  // namespace
