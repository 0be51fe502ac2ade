// Tests of the image tool sips, run as a real process on files the tests make.
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/PropertyList.h"
#include "platform/system/StandInProgram.h"
#include "support/JpegFixture.h"
#include "support/ScratchMount.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::DecodedJpeg;
using testsupport::JpegFixture;
using testsupport::JpegSpace;

struct ToolRun {
    // Tests compare this directly with an int. An optional without a value equals no int, so a run
    // that yielded no exit code fails a check for 0 and a check for 1 alike.
    std::optional<int> exitCode;
    QByteArray out;
    QByteArray err;
};

// The function returns a value, so it cannot use ASSERT: a run whose status is not ok is recorded
// as a failure and the caller goes on with whatever output there is. A nonzero exit code is not
// judged here, because many tests expect one.
ToolRun runTool(const QStringList& arguments, const QString& workingFolder = {})
{
    platform::ProcessRequest request;
    request.workingFolder = workingFolder;
    request.program = platform::standInProgram(QStringLiteral("sips"));
    request.arguments = arguments;
    const platform::ProcessRun run = platform::runProcess(request);
    EXPECT_TRUE(run.status.ok()) << run.status.message.toStdString();
    return {run.output.exitCode, run.output.standardOutput, run.output.standardError};
}

// Quality and size are passed as text rather than numbers, so that the refusal tests can send
// values such as "50%", "12px" or an empty word through the same command line as the valid ones.
// The size given to -Z is the length of the longer side of the result.
QStringList resizeArguments(const QString& quality, const QString& size, const QString& source, const QString& target)
{
    return {QStringLiteral("-s"), QStringLiteral("formatOptions"), quality, QStringLiteral("-Z"), size, source,
            QStringLiteral("--out"), target};
}

// Fields other than the two sides keep the fixture's defaults; callers set orientation, colour
// space or quality on the returned copy.
JpegFixture sized(int width, int height)
{
    JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    return fixture;
}

// The helpers return values, so they report trouble with EXPECT and carry on. A picture that could
// not be written therefore shows up first as a failure naming that file, and then again in the
// checks that use it.
class ImageTool : public testsupport::TemporaryFolderTest {
protected:
    // Returns the full path, which lets a case table write its source and fill in the path in one
    // expression.
    QString jpeg(const QString& name, const JpegFixture& fixture)
    {
        const QString path = pathOf(name);
        EXPECT_TRUE(testsupport::writeJpeg(path, fixture)) << name.toStdString();
        return path;
    }

    // The left half is opaque and the right half has alpha 60, so a width of 300 puts the border
    // at x = 150. Blue is 90 everywhere, which lets a test check the colour of a resized pixel
    // without knowing which source pixels it was mixed from.
    QString pngWithAlpha(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgba(x * 255 / width, y * 255 / height, 90, x < width / 2 ? 255 : 60));
        const QString path = pathOf(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // If the output does not parse, or parses to something other than a dictionary, the failure is
    // recorded and an empty map comes back. Lookups by the caller then find nothing and fail as
    // ordinary checks instead of reading an absent value.
    QVariantMap properties(const QString& path)
    {
        const ToolRun run = runTool({QStringLiteral("-g"), QStringLiteral("allxml"), path});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The report is decoded leniently here, as the check of interest is whether it parses as a
        // property list.
        const std::optional<QVariant> list = platform::parsePropertyList(QString::fromUtf8(run.out));
        EXPECT_TRUE(list && list->typeId() == QMetaType::QVariantMap) << run.out.toStdString();
        return list ? list->toMap() : QVariantMap();
    }

    // The folder's entries, to show that a failed run left no temporary file behind.
    QStringList entries() const { return QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
};

TEST_F(ImageTool, PropertiesComeFromTheHeaders)
{
    JpegFixture oriented = sized(400, 300);
    oriented.orientation = 6;
    oriented.make = "Brenvo Optics";
    // The angle brackets have to be escaped in the XML report; the expected map below holds them
    // plain, so the name must survive both writing and parsing.
    oriented.model = "BX-1 <Mark II>";
    // Size is left at the fixture's default of 64 by 48, which is where the expected 64 and 48 in
    // the table come from; changing that default breaks these rows.
    JpegFixture gray;
    gray.space = JpegSpace::Gray;
    JpegFixture cmyk;
    cmyk.space = JpegSpace::Cmyk;
    JpegFixture progressive;
    progressive.width = 120;
    progressive.progressive = true;

    struct Case {
        const char* name;
        QString path;
        // A subset of the report: keys found but not listed here are ignored, so each row names
        // just what its picture is meant to show.
        QVariantMap expected;
        bool hasOrientation;
    };
    const std::vector<Case> cases = {
        {"landscape with EXIF", jpeg(QStringLiteral("oriented.jpg"), oriented),
         {{"format", QStringLiteral("jpeg")}, {"pixelWidth", qint64{400}}, {"pixelHeight", qint64{300}},
          {"space", QStringLiteral("RGB")}, {"samplesPerPixel", qint64{3}}, {"bitsPerSample", qint64{8}},
          {"hasAlpha", false}, {"dpiWidth", 72.0}, {"dpiHeight", 72.0}, {"orientation", qint64{6}},
          {"make", QStringLiteral("Brenvo Optics")}, {"model", QStringLiteral("BX-1 <Mark II>")}},
         true},
        {"grayscale", jpeg(QStringLiteral("gray.jpg"), gray),
         {{"space", QStringLiteral("Gray")}, {"samplesPerPixel", qint64{1}}, {"pixelWidth", qint64{64}}},
         false},
        {"CMYK", jpeg(QStringLiteral("cmyk.jpg"), cmyk),
         {{"space", QStringLiteral("CMYK")}, {"samplesPerPixel", qint64{4}}, {"pixelHeight", qint64{48}}},
         false},
        {"progressive", jpeg(QStringLiteral("progressive.jpg"), progressive),
         {{"pixelWidth", qint64{120}}, {"pixelHeight", qint64{48}}, {"format", QStringLiteral("jpeg")}},
         false},
        {"PNG with alpha", pngWithAlpha(QStringLiteral("alpha.png"), 30, 20),
         {{"format", QStringLiteral("png")}, {"pixelWidth", qint64{30}}, {"pixelHeight", qint64{20}},
          {"hasAlpha", true}, {"samplesPerPixel", qint64{4}}, {"space", QStringLiteral("RGB")}},
         false},
    };
    // For every row the tool is run once, and the parsed report is compared key by key with the
    // row's expectations.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const QVariantMap found = properties(each.path);
        for (auto expected = each.expected.cbegin(); expected != each.expected.cend(); ++expected) {
            ASSERT_TRUE(found.contains(expected.key())) << expected.key().toStdString();
            EXPECT_EQ(found.value(expected.key()), expected.value()) << expected.key().toStdString();
            // QVariant compares numbers across types, so an integer 72 would equal the real 72.0.
            // The type is checked separately to make sure that sizes are written as integers and
            // resolutions as reals.
            EXPECT_EQ(found.value(expected.key()).typeId(), expected.value().typeId()) << expected.key().toStdString();
        }
        // Checked in both directions: a picture without the EXIF tag must have no orientation key
        // at all, rather than a made-up 1.
        EXPECT_EQ(found.contains(QStringLiteral("orientation")), each.hasOrientation);
    }
}

// The start of a JPEG whose frame header claims width by height, cut off right after the scan
// header: nothing but headers, as a forged or truncated file would be.
QByteArray headerOnlyJpeg(const QString& smallJpeg, int width, int height)
{
    // A file that cannot be read becomes empty bytes, the markers are then not found, and the
    // result is empty too.
    QByteArray bytes = testsupport::readWholeFile(smallJpeg).value_or(QByteArray());
    // FF C0 starts the frame header of a baseline JPEG and FF DA the scan header. A progressive
    // file has a different frame marker, so the source passed in must be baseline.
    const qsizetype frame = bytes.indexOf(QByteArrayLiteral("\xFF\xC0"));
    const qsizetype scan = bytes.indexOf(QByteArrayLiteral("\xFF\xDA"));
    if (frame < 0 || scan < 0)
        return {};
    // After the two marker bytes come two of length and one of precision, so the height is at
    // offset 5 and the width at offset 7, high byte first. For 65000, which is 0xFDE8, the bytes
    // written are FD and E8.
    bytes[frame + 5] = static_cast<char>(height >> 8);
    bytes[frame + 6] = static_cast<char>(height & 0xFF);
    bytes[frame + 7] = static_cast<char>(width >> 8);
    bytes[frame + 8] = static_cast<char>(width & 0xFF);
    // The stored length counts its own two bytes but not the marker, hence the extra 2 in the cut
    // below: a length of 12 keeps 14 bytes from the marker on. The casts to unsigned keep bytes of
    // 0x80 and above from turning negative.
    const int scanLength = static_cast<unsigned char>(bytes[scan + 2]) << 8 | static_cast<unsigned char>(bytes[scan + 3]);
    return bytes.left(scan + 2 + scanLength);
}

// The claimed picture has 4,225,000,000 pixels, more than 12 GB at three bytes each, while the
// file is tiny. Reporting has to work from the headers alone; resizing has to fail with a message
// and create no target.
TEST_F(ImageTool, AHugeHeaderWithoutDataIsReportedButNotResized)
{
    const QString small = jpeg(QStringLiteral("small.jpg"), JpegFixture{});
    const QString forged = writeFile(QStringLiteral("forged.jpg"), headerOnlyJpeg(small, 65000, 65000));

    const QVariantMap found = properties(forged);
    EXPECT_EQ(found.value(QStringLiteral("pixelWidth")), qint64{65000});
    EXPECT_EQ(found.value(QStringLiteral("pixelHeight")), qint64{65000});

    const ToolRun run = runTool(resizeArguments(QStringLiteral("high"), QStringLiteral("1000"), forged, pathOf(QStringLiteral("out.jpg"))));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.isEmpty());
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("out.jpg"))));
}

// The longer side becomes the requested size, the other follows in proportion, and the number of
// channels stays that of the source, so gray stays gray and CMYK stays CMYK.
TEST_F(ImageTool, ResizesEachKindToTheLongerSide)
{
    const JpegFixture landscape = sized(400, 300);
    const JpegFixture tiny = sized(40, 30);
    JpegFixture grayPortrait = sized(300, 400);
    grayPortrait.space = JpegSpace::Gray;
    JpegFixture cmyk = landscape;
    cmyk.space = JpegSpace::Cmyk;
    JpegFixture progressive = landscape;
    progressive.progressive = true;

    struct Case {
        const char* name;
        QString source;
        // Passed to -Z. For the 300 by 400 portrait a size of 100 applies to the height, and the
        // width becomes 300 * 100 / 400 = 75.
        int size;
        int width;
        int height;
        int channels;
    };
    // The last row guards the lower bound: 500 by 1 reduced to 50 would give a height of 0.1,
    // which must be held at one pixel rather than rounded to none.
    const std::vector<Case> cases = {
        {"down", jpeg(QStringLiteral("landscape.jpg"), landscape), 200, 200, 150, 3},
        {"up", jpeg(QStringLiteral("tiny.jpg"), tiny), 80, 80, 60, 3},
        {"grayscale portrait", jpeg(QStringLiteral("gray.jpg"), grayPortrait), 100, 75, 100, 1},
        {"CMYK", jpeg(QStringLiteral("cmyk.jpg"), cmyk), 100, 100, 75, 4},
        {"progressive", jpeg(QStringLiteral("progressive.jpg"), progressive), 100, 100, 75, 3},
        {"a single pixel row", jpeg(QStringLiteral("row.jpg"), sized(500, 1)), 50, 50, 1, 3},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The suffix " out.jpg" keeps the target's name apart from the source names in the table.
        const QString target = pathOf(QString::fromLatin1(each.name) + QStringLiteral(" out.jpg"));
        const ToolRun run = runTool(resizeArguments(QStringLiteral("high"), QString::number(each.size), each.source, target));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const std::optional<DecodedJpeg> output = testsupport::decodeJpeg(target);
        ASSERT_TRUE(output);
        EXPECT_EQ(output->width, each.width);
        EXPECT_EQ(output->height, each.height);
        EXPECT_EQ(output->channels, each.channels);
    }
}

// The source is halved, so the border between opaque and see-through moves from x = 150 to x = 75.
// The sampled columns, 20 and 130, lie far enough from it that the filter does not mix the two
// halves there.
TEST_F(ImageTool, OtherFormatsKeepTheirFormatAndAlpha)
{
    const QString source = pngWithAlpha(QStringLiteral("alpha.png"), 300, 200);
    const QString target = pathOf(QStringLiteral("small.png"));
    const ToolRun run = runTool(resizeArguments(QStringLiteral("best"), QStringLiteral("150"), source, target));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage output(target, "PNG");
    ASSERT_FALSE(output.isNull());
    EXPECT_EQ(output.size(), QSize(150, 100));
    EXPECT_TRUE(output.hasAlphaChannel());
    // The half that was opaque stays opaque, the other stays see-through, colour unchanged.
    EXPECT_EQ(qAlpha(output.pixel(20, 50)), 255);
    // Small tolerances, because arithmetic with alpha rounds: 90 multiplied by 60 / 255 is about
    // 21, and dividing that back gives 89 rather than 90.
    EXPECT_NEAR(qAlpha(output.pixel(130, 50)), 60, 1);
    EXPECT_NEAR(qBlue(output.pixel(130, 50)), 90, 2);
}

TEST_F(ImageTool, TheFormatsQtWritesAreResizedIntoTheirOwnFormat)
{
    QImage picture(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 300, y * 255 / 200, 128));
    for (const QByteArray& format : {QByteArray("png"), QByteArray("bmp"), QByteArray("webp"), QByteArray("tiff")}) {
        SCOPED_TRACE(format.toStdString());
        // A missing plugin counts as a failure and not as a skip, so an incomplete test
        // environment cannot pass unnoticed; the loop still goes on to the remaining formats.
        if (!QImageWriter::supportedImageFormats().contains(format)) {
            ADD_FAILURE() << "Qt has no " << format.toStdString() << " plugin; qt6-image-formats-plugins is in run.sh";
            continue;
        }
        const QString source = pathOf(QStringLiteral("picture.") + QString::fromLatin1(format));
        ASSERT_TRUE(picture.save(source, format.constData()));
        EXPECT_EQ(properties(source).value(QStringLiteral("format")), QString::fromLatin1(format));
        const QString target = pathOf(QStringLiteral("small.") + QString::fromLatin1(format));
        const ToolRun run = runTool(resizeArguments(QStringLiteral("high"), QStringLiteral("150"), source, target));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Qt's reader names a format whose handler accepts the file's content, so a picture of
        // another format saved under this suffix would be caught here.
        QImageReader reader(target);
        EXPECT_EQ(reader.format(), format);
        EXPECT_EQ(reader.size(), QSize(150, 100));
    }
    // GIF is read but Qt cannot write it: a clear refusal rather than a file of another format.
    const QString gif = pathOf(QStringLiteral("picture.gif"));
    // Placed after the loop because GTEST_SKIP leaves the test function: the writable formats have
    // been checked by then, and failures recorded there still count.
    if (QImageWriter::supportedImageFormats().contains("gif"))
        GTEST_SKIP() << "this Qt writes GIF";
    const QByteArray gifBytes = QByteArray::fromBase64("R0lGODlhAgACAIAAAP///wAAACwAAAAAAgACAAACAoRRADs=");
    writeFile(QStringLiteral("picture.gif"), gifBytes);
    // The picture can be read, so the refusal that follows is about writing the format and not
    // about a bad source.
    EXPECT_EQ(properties(gif).value(QStringLiteral("pixelWidth")), qint64{2});
    const ToolRun run = runTool(resizeArguments(QStringLiteral("high"), QStringLiteral("8"), gif, pathOf(QStringLiteral("big.gif"))));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("gif")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("big.gif"))));
}

// For both sources the result is first made without a limit to learn its size, then made again on
// a small mounted disk that already holds the target. The second run must fail, keep the old
// content and remove whatever it had begun to write.
TEST_F(ImageTool, AFullDiskFailsTheResizeAndLeavesTheTargetAlone)
{
    // A disk one page short of the result, so that only the last piece the writer holds back
    // fails: the JPEG path and the Qt path (BMP here, whose size is known in advance).
    QImage picture(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
    const QString bmp = pathOf(QStringLiteral("picture.bmp"));
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    JpegFixture noisy = sized(400, 300);
    const QString jpg = jpeg(QStringLiteral("picture.jpg"), noisy);
    // One source for each of the two writers; the suffix is carried through to the target, so the
    // result is written in the source's own format.
    for (const QString& source : {bmp, jpg}) {
        SCOPED_TRACE(source.toStdString());
        const QString suffix = QFileInfo(source).suffix();
        const QString free = pathOf(QStringLiteral("free.") + suffix);
        const ToolRun sizing = runTool(resizeArguments(QStringLiteral("best"), QStringLiteral("300"), source, free));
        ASSERT_EQ(sizing.exitCode, 0) << sizing.err.toStdString();
        // Rounds up to whole 4096-byte pages. A result of 20000 bytes gives 5 pages, so the disk
        // holds 20480 bytes; with one page used by the kept target, 16384 remain and the fifth
        // page of the result does not fit.
        const qint64 pages = (QFileInfo(free).size() + 4095) / 4096;
        // At least five pages are needed so that a good part of the result can be written before
        // space runs out; a smaller one would fail almost at once and not exercise the late
        // failure.
        ASSERT_GT(pages, 4);

        // The kept target takes one page of its own.
        const QString disk = makeFolder(QStringLiteral("disk-") + suffix);
        const testsupport::ScratchMount mount(disk, QStringLiteral("size=%1").arg(pages * 4096).toUtf8().constData());
        // Where the mount is not possible the test is skipped with the reason, since without the
        // size limit the resize would simply succeed.
        if (!mount.mounted())
            GTEST_SKIP() << mount.reason();
        // Written after mounting: a file put into the folder earlier would be hidden beneath the
        // mount and would take up no page on the small disk.
        const QString target = writeFile(QStringLiteral("disk-") + suffix + QStringLiteral("/target.") + suffix, "keep me");
        const ToolRun run = runTool(resizeArguments(QStringLiteral("best"), QStringLiteral("300"), source, target));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_EQ(testsupport::readWholeFile(target), QByteArray("keep me"));
        // Hidden entries are listed as well, so a leftover temporary file with a leading dot would
        // also be seen.
        EXPECT_EQ(QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(target).fileName()});
    }
}

// Follows one turned photo through pixels and metadata together. The two must agree: if the pixels
// were turned and a tag still said 6, viewers would turn the picture a second time.
TEST_F(ImageTool, AnOrientationSixPhotoComesOutUpright)
{
    // Stored 300 by 200 with its left third red: turned upright (90 degrees clockwise) the red
    // part is the top third of a 200 by 300 picture.
    JpegFixture fixture = sized(300, 200);
    fixture.orientation = 6;
    fixture.make = "Brenvo Optics";
    // Filler bytes and not a real colour profile: the check is that the block is carried over byte
    // for byte, whatever it contains.
    fixture.iccProfile = QByteArray(3000, 'p');
    fixture.xmp = QByteArrayLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description tiff:Orientation=\"6\" "
                                    "xmp:Rating=\"3\"/></rdf:RDF></x:xmpmeta>");
    // Only the column matters, so the row parameter has no name. Red is strong in the first 100 of
    // 300 columns and blue in the rest.
    fixture.paint = [](int x, int, std::uint8_t* rgb) {
        rgb[0] = x < 100 ? 230 : 20;
        rgb[1] = 20;
        rgb[2] = x < 100 ? 20 : 230;
    };
    const QString source = jpeg(QStringLiteral("turned.jpg"), fixture);
    const QString target = pathOf(QStringLiteral("upright.jpg"));
    const ToolRun run = runTool(resizeArguments(QStringLiteral("90"), QStringLiteral("150"), source, target));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const std::optional<DecodedJpeg> output = testsupport::decodeJpeg(target);
    ASSERT_TRUE(output);
    // Upright the picture is 200 by 300, so a longer side of 150 gives 100 by 150. The red third
    // then covers rows 0 to 49, which puts row 10 well inside it and row 140 well inside the blue.
    EXPECT_EQ(output->width, 100);
    EXPECT_EQ(output->height, 150);
    // The limits are loose on purpose, 230 having to stay above 200 and 20 below 60, because JPEG
    // coding and the filter both shift the values a little.
    EXPECT_GT(output->at(50, 10)[0], 200);
    EXPECT_LT(output->at(50, 10)[2], 60);
    EXPECT_LT(output->at(50, 140)[0], 60);
    EXPECT_GT(output->at(50, 140)[2], 200);
    // The EXIF block stays, now saying upright, and so does the XMP packet; the rest of both and
    // the ICC profile are kept.
    EXPECT_EQ(testsupport::exifOrientation(output->exif), 1);
    EXPECT_TRUE(output->exif.contains("Brenvo Optics"));
    EXPECT_EQ(output->iccProfile, fixture.iccProfile);
    // The expected packet differs from the source in that one digit. Comparing the whole packet
    // shows that the rating and everything around it were left untouched.
    QByteArray uprightXmp = fixture.xmp;
    uprightXmp.replace("tiff:Orientation=\"6\"", "tiff:Orientation=\"1\"");
    EXPECT_EQ(output->xmp, uprightXmp);
    EXPECT_EQ(properties(target).value(QStringLiteral("orientation")), qint64{1});
}

// Every orientation, the mirrored ones included: the stored top-left quadrant is red, the rest
// blue, and the red corner of the upright result shows the turn and the mirroring that were made.
TEST_F(ImageTool, EachOrientationComesOutUpright)
{
    // The values run in reading order and serve as indexes into the corners array below, so the
    // two must be kept in the same order.
    enum Corner { TopLeft, TopRight, BottomLeft, BottomRight };
    const struct {
        int orientation;
        Corner red;  // where the stored top-left corner lands
    } cases[] = {
        {1, TopLeft}, {2, TopRight}, {3, BottomRight}, {4, BottomLeft},
        {5, TopLeft}, {6, TopRight}, {7, BottomRight}, {8, BottomLeft},
    };
    // The red corner alone does not identify an orientation: 1 and 5 both leave it at the top
    // left, as 2 and 6 both put it at the top right. The expected size separates such pairs, 40 by
    // 20 against 20 by 40.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.orientation);
        JpegFixture fixture = sized(40, 20);
        fixture.orientation = each.orientation;
        // Best quality and full colour resolution keep the border between red and blue sharp,
        // which matters in a picture whose red part is just 20 by 10 pixels.
        fixture.quality = 100;
        fixture.fullColourResolution = true;
        fixture.paint = [](int x, int y, std::uint8_t* rgb) {
            const bool red = x < 20 && y < 10;
            rgb[0] = red ? 230 : 20;
            rgb[1] = 20;
            rgb[2] = red ? 20 : 230;
        };
        const QString source = jpeg(QStringLiteral("oriented-%1.jpg").arg(each.orientation), fixture);
        const QString target = pathOf(QStringLiteral("upright-%1.jpg").arg(each.orientation));
        // The requested size equals the longer side, so nothing is scaled and the turn or
        // mirroring is tested by itself. It also shows that a picture already of the right size is
        // still turned.
        const ToolRun run = runTool(resizeArguments(QStringLiteral("best"), QStringLiteral("40"), source, target));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const std::optional<DecodedJpeg> output = testsupport::decodeJpeg(target);
        ASSERT_TRUE(output);
        // Orientations 5 to 8 swap the picture's sides; 1 to 4 keep them.
        const bool sideways = each.orientation >= 5;
        ASSERT_EQ(output->width, sideways ? 20 : 40);
        ASSERT_EQ(output->height, sideways ? 40 : 20);
        // The index width - 3 mirrors column 2, so samples sit two pixels in from every edge: for
        // a width of 40 they are at 2 and 37.
        const int right = output->width - 3;
        const int bottom = output->height - 3;
        const std::pair<int, int> corners[] = {{2, 2}, {right, 2}, {2, bottom}, {right, bottom}};
        // All four corners are checked, so red must appear at the expected one and must be absent
        // from the other three.
        for (int corner = TopLeft; corner <= BottomRight; ++corner) {
            const std::uint8_t* pixel = output->at(corners[corner].first, corners[corner].second);
            EXPECT_EQ(pixel[0] > pixel[2], corner == each.red) << "corner " << corner;
        }
    }
}

// With several EXIF blocks, the first one's orientation is the image's, for -g and for resizing
// alike; what the output's blocks say afterwards (1, or no tag) matches its pixels.
TEST_F(ImageTool, TheFirstExifBlockGivesTheOrientation)
{
    struct Case {
        const char* name;
        int first;  // 0: the first block has no orientation tag
        // One entry for each EXIF block after the first; 0 again means a block without an
        // orientation tag.
        std::vector<int> later;
        int width;
        int height;
    };
    // The source is 64 by 8 and reduced to 32, so a turned picture comes out 4 by 32 and an
    // upright one 32 by 4. The later blocks contradict the first, and a tool that read the wrong
    // block would give the other shape.
    const Case cases[] = {
        {"turned first, none after", 6, {0}, 4, 32},
        {"turned first, another turn after", 6, {3}, 4, 32},
        {"none first, turned after", 0, {6}, 32, 4},
        {"upright first, turned after", 1, {6, 8}, 32, 4},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        JpegFixture fixture = sized(64, 8);
        fixture.orientation = each.first;
        fixture.make = "Brenvo Optics";
        fixture.laterExifOrientations = each.later;
        const QString source = jpeg(QStringLiteral("blocks.jpg"), fixture);
        const QVariant reported = properties(source).value(QStringLiteral("orientation"));
        // When the first block has no tag, the key must be absent from the report, even if a later
        // block says 6.
        EXPECT_EQ(reported, each.first == 0 ? QVariant() : QVariant(qint64{each.first}));

        const QString target = pathOf(QStringLiteral("blocks-out.jpg"));
        const ToolRun run = runTool(resizeArguments(QStringLiteral("high"), QStringLiteral("32"), source, target));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const std::optional<DecodedJpeg> output = testsupport::decodeJpeg(target);
        ASSERT_TRUE(output);
        EXPECT_EQ(output->width, each.width);
        EXPECT_EQ(output->height, each.height);
        // No block may be dropped: the first one and all later ones must still be there.
        ASSERT_EQ(output->exifBlocks.size(), 1 + each.later.size());
        for (const QByteArray& block : output->exifBlocks) {
            // 0 stands for a block without the tag. Each block has to be neutral, not just the
            // first, because another reader might take its orientation from a later one and turn
            // the finished pixels again.
            const int orientation = testsupport::exifOrientation(block);
            EXPECT_TRUE(orientation == 0 || orientation == 1) << orientation;
        }
        const QVariant after = properties(target).value(QStringLiteral("orientation"));
        EXPECT_TRUE(!after.isValid() || after == QVariant(qint64{1})) << after.toString().toStdString();
    }
}

// libjpeg writes no side longer than 65500 pixels, though -Z takes up to 65535: the tool says so
// in its help and refuses a larger JPEG result before writing anything, upright or turned.
TEST_F(ImageTool, AJpegResultIsAtMost65500PixelsOnASide)
{
    const ToolRun help = runTool({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.contains("for a JPEG result at most 65500")) << help.out.toStdString();

    // Stored 10 wide and 6550 high, it is 6550 by 10 once upright. Both sources therefore ask for
    // the same result, and the limit has to be applied to the sides after turning.
    JpegFixture turned = sized(10, 6550);
    turned.orientation = 6;
    const struct {
        const char* name;
        JpegFixture fixture;
    } cases[] = {{"upright", sized(6550, 10)}, {"turned", turned}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const QString source = jpeg(QStringLiteral("wide.jpg"), each.fixture);
        const QString target = pathOf(QStringLiteral("wide-out.jpg"));
        // Exactly at the limit: 6550 by 10 enlarged ten times gives 65500 by 100, which must still
        // succeed.
        const ToolRun largest = runTool(resizeArguments(QStringLiteral("low"), QStringLiteral("65500"), source, target));
        ASSERT_EQ(largest.exitCode, 0) << largest.err.toStdString();
        const QVariantMap written = properties(target);
        EXPECT_EQ(written.value(QStringLiteral("pixelWidth")), qint64{65500});
        EXPECT_EQ(written.value(QStringLiteral("pixelHeight")), qint64{100});
        // Removed before the folder is listed, so that a target created by the refused run would
        // show up as a new entry.
        QFile::remove(target);

        const QStringList before = entries();
        const ToolRun refused = runTool(resizeArguments(QStringLiteral("low"), QStringLiteral("65501"), source, target));
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains("a JPEG is at most 65500 pixels on a side")) << refused.err.toStdString();
        // The message gives the size that was asked for after rounding: 10 * 65501 / 6550 is just
        // over 100, hence 65501 by 100.
        EXPECT_TRUE(refused.err.contains("-Z 65501 would make it 65501 by 100")) << refused.err.toStdString();
        EXPECT_EQ(entries(), before);
    }
}

// A Lanczos-3 resampling written from its definition, in double precision on the full decode:
// output pixel i is centred at (i + 0.5) * in / out - 0.5 and weighs every input pixel within
// three (widened) lobes, the weights renormalised where the window meets the edge.
std::vector<double> referenceLanczos(const DecodedJpeg& image, int outWidth, int outHeight)
{
    // The kernel is 1 at the centre, crosses zero at distances 1 and 2, and ends at 3. Between 1
    // and 2 it is negative, which is why results can overshoot the range of a byte.
    auto kernel = [](double x) {
        x = std::fabs(x);
        // At zero the formula would divide zero by zero, so its limit, 1, is returned directly.
        if (x < 1e-12)
            return 1.0;
        if (x >= 3.0)
            return 0.0;
        const double pix = M_PI * x;
        return 3.0 * std::sin(pix) * std::sin(pix / 3.0) / (pix * pix);
    };
    // Returns the weights for one output position and sets first to the input index the first
    // weight belongs to; the caller reads on from there. Reducing 1200 to 300 gives a scale of 4,
    // so output 0 is centred at 1.5 and reaches 12 to either side. Cut at the edge, that window is
    // inputs 0 to 13, or 14 weights.
    auto weightsFor = [&](int inSize, int outSize, int index, int& first) {
        const double scale = static_cast<double>(inSize) / outSize;
        // When reducing, the kernel is stretched by the scale so that no input pixel falls between
        // windows; when enlarging, it keeps its natural width.
        const double widen = std::max(1.0, scale);
        const double centre = (index + 0.5) * scale - 0.5;
        first = std::max(0, static_cast<int>(std::ceil(centre - 3.0 * widen)));
        const int last = std::min(inSize - 1, static_cast<int>(std::floor(centre + 3.0 * widen)));
        std::vector<double> weights;
        double sum = 0.0;
        for (int at = first; at <= last; ++at) {
            weights.push_back(kernel((at - centre) / widen));
            sum += weights.back();
        }
        for (double& weight : weights)
            weight /= sum;
        return weights;
    };
    const int channels = image.channels;
    // The filter is separable, so the width is done first and the height second. This buffer has
    // the output's width but still the input's height, with the channels of a pixel side by side.
    std::vector<double> rows(static_cast<size_t>(outWidth) * static_cast<size_t>(image.height) * static_cast<size_t>(channels));
    for (int x = 0; x < outWidth; ++x) {
        int first = 0;
        const std::vector<double> weights = weightsFor(image.width, outWidth, x, first);
        for (int y = 0; y < image.height; ++y)
            for (int c = 0; c < channels; ++c) {
                double sum = 0.0;
                for (size_t k = 0; k < weights.size(); ++k)
                    sum += weights[k] * image.at(first + static_cast<int>(k), y)[c];
                // Kept unrounded and unclamped, because cutting off overshoot between the two
                // passes would add an error the definition does not have.
                rows[(static_cast<size_t>(y) * static_cast<size_t>(outWidth) + static_cast<size_t>(x)) * static_cast<size_t>(channels) + static_cast<size_t>(c)] = sum;
            }
    }
    std::vector<double> result(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight) * static_cast<size_t>(channels));
    for (int y = 0; y < outHeight; ++y) {
        int first = 0;
        const std::vector<double> weights = weightsFor(image.height, outHeight, y, first);
        // Vertically the channels of a row all get the same weights, so a row is treated as one
        // flat run of width times channels samples.
        for (size_t x = 0; x < static_cast<size_t>(outWidth) * static_cast<size_t>(channels); ++x) {
            double sum = 0.0;
            for (size_t k = 0; k < weights.size(); ++k)
                sum += weights[k] * rows[(static_cast<size_t>(first) + k) * static_cast<size_t>(outWidth) * static_cast<size_t>(channels) + x];
            // Limited to the byte range here, after both passes, as the stored pixels it is
            // compared with cannot go beyond it.
            result[static_cast<size_t>(y) * static_cast<size_t>(outWidth) * static_cast<size_t>(channels) + x] = std::clamp(sum, 0.0, 255.0);
        }
    }
    return result;
}

// Resizes a large picture with the tool and with referenceLanczos, then compares the two sample by
// sample. The reference starts from the decoded source, so losses from writing that source do not
// count; the tool's resampling and the coding of its output do.
TEST_F(ImageTool, AtQualityHundredTheResultStaysCloseToAFloatingPointReference)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int size;
        int outHeight;
        // Two bounds, since each misses something: the ratio in decibels averages over the whole
        // picture and can hide one bad spot, while the largest difference says nothing about a
        // small error spread everywhere.
        double minimumPsnr;
        double largestError;
    };
    // Measured: 49.0 dB with a largest error of 5 levels for the first (decoded at half size
    // by the DCT, then filtered), 48.7 dB and 2.8 levels for the second (decoded at an eighth,
    // then averaged in blocks of 4 before the filter). The bounds leave a little room below.
    const std::vector<Case> cases = {
        {"DCT-scaled decode", 1200, 900, 300, 225, 46.0, 8.0},
        {"box-averaged before the filter", 2400, 1800, 16, 12, 46.0, 5.0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        JpegFixture fixture = sized(each.width, each.height);
        // Coding losses are kept as low as the fixture allows, so that the measured difference
        // mostly reflects the resampling.
        fixture.quality = 100;
        fixture.fullColourResolution = true;
        const QString source = jpeg(QStringLiteral("photo.jpg"), fixture);
        const QString target = pathOf(QStringLiteral("small.jpg"));
        const ToolRun run = runTool(resizeArguments(QStringLiteral("100"), QString::number(each.size), source, target));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

        const std::optional<DecodedJpeg> full = testsupport::decodeJpeg(source);
        const std::optional<DecodedJpeg> output = testsupport::decodeJpeg(target);
        ASSERT_TRUE(full && output);
        // The sizes are asserted before the loop because it walks both pixel arrays with one
        // index, which is meaningful only if their layouts match.
        ASSERT_EQ(output->width, each.size);
        ASSERT_EQ(output->height, each.outHeight);
        const std::vector<double> reference = referenceLanczos(*full, each.size, each.outHeight);
        double squares = 0.0;
        double largest = 0.0;
        for (size_t index = 0; index < reference.size(); ++index) {
            const double difference = output->pixels[index] - reference[index];
            squares += difference * difference;
            largest = std::max(largest, std::fabs(difference));
        }
        // Peak signal-to-noise ratio for a peak of 255. The bound of 46 dB corresponds to a mean
        // squared error of about 1.63, or roughly 1.3 levels per sample. Identical pictures would
        // give infinity, which passes.
        const double psnr = 10.0 * std::log10(255.0 * 255.0 / (squares / static_cast<double>(reference.size())));
        RecordProperty(std::string("psnr ") + each.name, std::to_string(psnr));
        EXPECT_GE(psnr, each.minimumPsnr);
        EXPECT_LE(largest, each.largestError);
    }
}

// Each bad source, quality or size is tried with no target and with an existing one. Whatever the
// reason for refusal, the result must be the same: exit code 1, a message, an unchanged folder and
// the old target's content intact.
TEST_F(ImageTool, BadInputFailsWithAMessageAndLeavesTheTargetAlone)
{
    const QString good = jpeg(QStringLiteral("good.jpg"), sized(320, 240));
    const QByteArray goodBytes = testsupport::readWholeFile(good).value_or(QByteArray());
    QByteArray corrupt = goodBytes;
    // Noise over the middle of the entropy-coded data, with a fixed seed.
    unsigned seed = 12345;
    // Only the middle third of the file is overwritten, so its beginning and end still look like a
    // proper JPEG.
    for (qsizetype index = corrupt.size() / 3; index < corrupt.size() * 2 / 3; ++index) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every run. The
        // byte is taken from the higher bits, which vary better than the lowest ones in a
        // generator of this kind.
        seed = seed * 1103515245u + 12345u;
        corrupt[index] = static_cast<char>(seed >> 16);
    }
    // Upright this is 30 by 40, so a size of 65500 asks for 49125 by 65500. Both sides are within
    // the JPEG limit, which leaves the sheer amount, over three billion pixels, as the reason to
    // refuse.
    JpegFixture sideways = sized(40, 30);
    sideways.orientation = 6;
    const QString turned = jpeg(QStringLiteral("turned.jpg"), sideways);
    const QString fifo = pathOf(QStringLiteral("fifo.jpg"));
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here. The tool has to notice what it is and refuse, or the run would hang.
    ASSERT_EQ(::mkfifo(platform::toNativePath(fifo).constData(), 0600), 0);

    struct Case {
        const char* name;
        QString source;
        QString quality;
        QString size;
    };
    const QString high = QStringLiteral("high");
    const QString hundred = QStringLiteral("100");
    // The order matters: the -g loop at the end picks the missing, zero-byte, non-image and folder
    // rows by their positions 0, 1, 2 and 5. New rows belong after those.
    const std::vector<Case> cases = {
        {"missing", pathOf(QStringLiteral("missing.jpg")), high, hundred},
        {"zero bytes", writeFile(QStringLiteral("empty.jpg")), high, hundred},
        {"not an image", writeFile(QStringLiteral("text.jpg"), "just some words\n"), high, hundred},
        {"truncated", writeFile(QStringLiteral("truncated.jpg"), goodBytes.left(goodBytes.size() / 2)), high, hundred},
        {"corrupt", writeFile(QStringLiteral("corrupt.jpg"), corrupt), high, hundred},
        {"a folder", makeFolder(QStringLiteral("folder.jpg")), high, hundred},
        {"a FIFO", fifo, high, hundred},
        {"unknown quality word", good, QStringLiteral("max"), hundred},
        {"quality above 100", good, QStringLiteral("101"), hundred},
        {"negative quality", good, QStringLiteral("-1"), hundred},
        {"quality with percent", good, QStringLiteral("50%"), hundred},
        {"empty quality", good, QStringLiteral(""), hundred},
        {"size 0", good, high, QStringLiteral("0")},
        {"negative size", good, high, QStringLiteral("-5")},
        {"size above the JPEG limit", good, high, QStringLiteral("65536")},
        {"size with a unit", good, high, QStringLiteral("12px")},
        {"a turned result too large to hold", turned, high, QStringLiteral("65500")},
        {"a PNG enlarged past what can be held", pngWithAlpha(QStringLiteral("small.png"), 40, 30), high,
         QStringLiteral("65535")},
    };
    const QString target = pathOf(QStringLiteral("target.jpg"));
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        for (const bool targetExists : {false, true}) {
            SCOPED_TRACE(targetExists ? "over an existing target" : "no target yet");
            if (targetExists)
                writeFile(QStringLiteral("target.jpg"), "keep me");
            // Taken after the old target is written, so it is part of the expected listing. The
            // listing compares names; the content is checked separately below.
            const QStringList before = entries();
            const ToolRun run = runTool(resizeArguments(each.quality, each.size, each.source, target));
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_FALSE(run.err.isEmpty());
            EXPECT_EQ(entries(), before);
            if (targetExists) {
                EXPECT_EQ(testsupport::readWholeFile(target), QByteArray("keep me"));
            }
            // Clears the way for the next round, which starts without a target; removing a file
            // that is not there does no harm.
            QFile::remove(target);
        }
    }
    // -g refuses the same files that are no image.
    for (const QString& path : {cases[0].source, cases[1].source, cases[2].source, cases[5].source, fifo}) {
        SCOPED_TRACE(path.toStdString());
        const ToolRun run = runTool({QStringLiteral("-g"), QStringLiteral("allxml"), path});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_FALSE(run.err.isEmpty());
        // A refused report must leave standard output empty, so that a caller parsing it does not
        // pick up half a property list.
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// Names must reach the tool as plain arguments, byte for byte. Blanks, quotes and semicolons would
// be split or run if a shell came between, and a leading dash could be taken for an option.
TEST_F(ImageTool, UnusualFileNamesAreUsedAsTheyAre)
{
    // The last name has a byte that is not UTF-8; it goes through the platform's path conversion,
    // which the native calls at the end of the loop reverse.
    const std::vector<QString> names = {
        QStringLiteral("with blanks .jpg"), QStringLiteral("quotes ' and \".jpg"), QStringLiteral("semi;colon;rm -rf x.jpg"),
        QStringLiteral("-leading-dash.jpg"), platform::fromNativePath(QByteArray("caf\xE9 not utf-8.jpg"))};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        jpeg(name, sized(200, 100));
        // Bare names, from the folder that holds them, so a leading "-" is the first character the
        // tool sees.
        const QString target = QStringLiteral("-out ") + name;
        // Run inside the test's folder because both names are relative. The target starts with
        // "-out ", close to the tool's own --out option, and still has to be taken as a file name.
        const ToolRun run = runTool(resizeArguments(QStringLiteral("high"), QStringLiteral("50"), name, target), root());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(properties(pathOf(target)).value(QStringLiteral("pixelWidth")), qint64{50});
        const ToolRun report = runTool({QStringLiteral("-g"), QStringLiteral("allxml"), name}, root());
        EXPECT_EQ(report.exitCode, 0) << report.err.toStdString();
        EXPECT_TRUE(report.out.contains("<integer>200</integer>"));
        // QTemporaryDir cannot remove a name that is not UTF-8, so the test does.
        ::unlink(platform::toNativePath(pathOf(name)).constData());
        ::unlink(platform::toNativePath(pathOf(target)).constData());
    }
}

// The tool must finish reading the source before replacing the target, since they are one file;
// emptying the target first would destroy the picture.
TEST_F(ImageTool, TheSourceMayBeTheTargetUnderAnotherSpelling)
{
    makeFolder(QStringLiteral("photos"));
    const QString source = jpeg(QStringLiteral("photos/a.jpg"), sized(400, 200));
    // The doubled slash and the "." component name the same file, yet the two strings differ, so
    // comparing the paths as text would not reveal it.
    const QString sameFile = root() + QStringLiteral("/photos//./a.jpg");
    const ToolRun run = runTool(resizeArguments(QStringLiteral("normal"), QStringLiteral("100"), source, sameFile));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Read back through the source's path, which must now hold the 100 by 50 result in place of
    // the 400 by 200 original.
    const std::optional<DecodedJpeg> output = testsupport::decodeJpeg(source);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->width, 100);
    EXPECT_EQ(output->height, 50);
    EXPECT_EQ(QDir(pathOf(QStringLiteral("photos"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("a.jpg")});
}

// Asking for help is a success: exit code 0, the text on standard output and nothing on the error
// stream.
TEST_F(ImageTool, HelpDescribesBothForms)
{
    const ToolRun run = runTool({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("-g allxml"));
    EXPECT_TRUE(run.out.contains("-s formatOptions"));
    EXPECT_TRUE(run.err.isEmpty());
}

}  // namespace
