// Image properties through the project's image tool.
#include "files/BrenvoPath+Image.h"

#include "platform/system/Log.h"
#include "platform/system/Process.h"
#include "platform/system/PropertyList.h"
#include "platform/system/StandInProgram.h"
#include "platform/system/TextDecoding.h"
#include "text/IntValue.h"

namespace BrenvoPath BRENVO_EXPORT {

// Runs the image tool as a separate process and turns the property list it prints into a map. A
// result must pass in turn a completed run, an exit code of 0 with readable text, and a parse that
// yields a dictionary; failing at one of these gives null. narrowWidthOfImageFile works on that
// map, so it also starts a process on each call, and nothing is kept between calls.
std::optional<QVariantMap> imageFilePropertys(const QString& subject)
{
    if (subject.isNull())
        return std::nullopt;
    platform::ProcessRequest request;
    request.program = platform::standInProgram(QStringLiteral("sips"));
    request.arguments = QStringList{QStringLiteral("-g"), QStringLiteral("allxml"), subject};
    request.standardError = platform::ChildStream::Share;
    // runProcess reads standard output to its end before it waits for the tool.
    const platform::ProcessRun run = platform::runProcess(request);
    if (!run.status) {
        platform::log(QStringLiteral("imageFilePropertys Exception!!!"));
        return std::nullopt;
    }
    const QString text = platform::decodeUtf8(run.output.standardOutput);
    if (run.output.exitCode != 0 || text.isNull())
        return std::nullopt;
    const std::optional<QVariant> list = platform::parsePropertyList(text);
    // toMap would give an empty map for a plain text or an array, which a caller could not tell
    // from an image without properties.
    if (!list || list->typeId() != QMetaType::QVariantMap) {
        platform::log(QStringLiteral("imageFilePropertys Exception!!!"));
        return std::nullopt;
    }
    return list->toMap();
}

int narrowWidthOfImageFile(const QString& subject)
{
    const std::optional<QVariantMap> properties = imageFilePropertys(subject);
    if (!properties)
        return 0;
    const auto height = properties->constFind(QStringLiteral("pixelHeight"));
    const auto width = properties->constFind(QStringLiteral("pixelWidth"));
    if (height == properties->constEnd() || width == properties->constEnd())
        return 0;
    const int h = BrenvoText::intValue(*height);
    const int w = BrenvoText::intValue(*width);
    // A height of 3000 and a width of 4000 give 3000; equal sides give that same value.
    return h < w ? h : w;
}

}  // namespace BrenvoPath
