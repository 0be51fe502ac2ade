// Scaling JPEG files with the image tool.
#include "tool/Tool+Image.h"

#include "files/BrenvoPath+Image.h"
#include "platform/system/Log.h"
#include "platform/system/Process.h"
#include "platform/system/StandInProgram.h"
#include "text/IntValue.h"

namespace Tool BRENVO_EXPORT {
namespace {

// Scales a JPEG by starting an external tool and turning its exit status into a bool. All the
// overloads end in the longer-side form that takes a quality, which checks the arguments and runs
// the tool. The shorter-side form first reads the image's size and converts its target into a
// longer-side length. The two wrapper structs let the argument's type choose the overload, since
// both hold a plain int.
const QString wideSignature = QStringLiteral("+[Tool(Image) jpegFileResizeWithPath:resizePath:resizeWidePix:compressQuality:]");
const QString narrowSignature =
    QStringLiteral("+[Tool(Image) jpegFileResizeWithPath:resizePath:resizeNarrowPix:compressQuality:]");

// The number is passed in by the caller as a fixed part of the log text, so it does not follow the
// position of the call in the source.
void logWithSignature(const QString& signature, int line, const QString& text)
{
    platform::log(signature + u'(' + QString::number(line) + QStringLiteral(") ") + text);
}

// A null text appended to the log line would add nothing, leaving no sign that the path was null;
// an empty path that is not null stays empty.
QString pathForLog(const QString& path)
{
    return path.isNull() ? QStringLiteral("(null)") : path;
}

const QString highQuality = QStringLiteral("high");

}  // namespace

bool jpegFileResizeWithPath(const QString& path, const QString& resizePath, ResizeWidePix resizeWidePix,
                            const QString& compressQuality)
{
    // This comes before the equality test because two null paths compare equal and would otherwise
    // be logged as the same path.
    if (path.isNull() || resizePath.isNull()) {
        logWithSignature(wideSignature, 55, QStringLiteral("ParaNG"));
        return false;
    }
    if (path == resizePath) {
        logWithSignature(wideSignature, 52, QStringLiteral("ParaNG path==resizePath"));
        return false;
    }
    if (compressQuality.isNull()) {
        logWithSignature(wideSignature, 48, QStringLiteral("Exception!!!"));
        return false;
    }
    platform::ProcessRequest request;
    request.program = platform::standInProgram(QStringLiteral("sips"));
    request.arguments = QStringList{QStringLiteral("-s"), QStringLiteral("formatOptions"), compressQuality,
                                    QStringLiteral("-Z"), QString::number(resizeWidePix.pixels), path,
                                    QStringLiteral("--out"), resizePath};
    request.standardOutput = platform::ChildStream::Share;
    request.standardError = platform::ChildStream::Share;
    const platform::ProcessRun run = platform::runProcess(request);
    // Only a run that failed as such is logged here; a tool that ran and exited with a non-zero
    // status gives false below without a log line.
    if (!run.status) {
        logWithSignature(wideSignature, 48, QStringLiteral("Exception!!!"));
        return false;
    }
    return run.output.exitCode == 0;
}

bool jpegFileResizeWithPath(const QString& path, const QString& resizePath, ResizeNarrowPix resizeNarrowPix,
                            const QString& compressQuality)
{
    const std::optional<QVariantMap> properties = BrenvoPath::imageFilePropertys(path);
    if (!properties) {
        platform::log(QStringLiteral("Image info NG --- ") + pathForLog(path));
        return false;
    }
    const auto heightValue = properties->constFind(QStringLiteral("pixelHeight"));
    const auto widthValue = properties->constFind(QStringLiteral("pixelWidth"));
    // Looking for the keys first keeps a missing value apart from one that reads as 0, which is
    // reported with the sizes below.
    if (heightValue == properties->constEnd() || widthValue == properties->constEnd()) {
        platform::log(QStringLiteral("Image info NG (NoData pixelHeight or pixelWidth)--- ") + pathForLog(path));
        return false;
    }
    const int height = BrenvoText::intValue(*heightValue);
    const int width = BrenvoText::intValue(*widthValue);
    // intValue gives 0 for a value it cannot read as a number, so that case stops here too, and
    // the division by the shorter side never meets zero.
    if (height < 1 || width < 1) {
        logWithSignature(narrowSignature, 90,
                         QStringLiteral("sizeNG ( pixelHeight=") + QString::number(height) + QStringLiteral(" pixelWidth=") +
                             QString::number(width) + QStringLiteral(") --- ") + pathForLog(path));
        return false;
    }
    const int shorter = height < width ? height : width;
    const int longer = height < width ? width : height;
    // The cast makes this a floating-point division; in int arithmetic 600 / 1200 would be 0. For
    // 1600 by 1200 and a target of 600 the ratio is 0.5 and the longer side becomes 800.
    const double ratio = static_cast<double>(resizeNarrowPix.pixels) / shorter;
    const double target = longer * ratio;
    return jpegFileResizeWithPath(path, resizePath, ResizeWidePix{BrenvoText::truncatedToInt(target)}, compressQuality);
}

bool jpegFileResizeWithPath(const QString& path, const QString& resizePath, ResizeWidePix resizeWidePix)
{
    return jpegFileResizeWithPath(path, resizePath, resizeWidePix, highQuality);
}

bool jpegFileResizeWithPath(const QString& path, const QString& resizePath, ResizeNarrowPix resizeNarrowPix)
{
    return jpegFileResizeWithPath(path, resizePath, resizeNarrowPix, highQuality);
}

}  // namespace Tool
