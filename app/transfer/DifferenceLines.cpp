// The label of each kind of difference, and the lines that name them.
#include "DifferenceLines.h"

#include "texts/Texts.h"

#include "platform/system/Log.h"
#include "platform/system/Paths.h"

namespace Transfer {
namespace {

// A switch, like phaseLabel's, rather than a shared table: -Wswitch names a kind added without
// its label.
QString labelOf(DifferenceKind kind)
{
    switch (kind) {
        case DifferenceKind::MissingFromCopy:
            return Texts::kDifferenceMissingFromCopy;
        case DifferenceKind::OnlyInCopy:
            return Texts::kDifferenceOnlyInCopy;
        case DifferenceKind::KindDiffers:
            return Texts::kDifferenceKind;
        case DifferenceKind::SizeDiffers:
            return Texts::kDifferenceSize;
        case DifferenceKind::ContentDiffers:
            return Texts::kDifferenceContent;
        case DifferenceKind::LinkTargetDiffers:
            return Texts::kDifferenceLinkTarget;
        case DifferenceKind::Unreadable:
            return Texts::kDifferenceUnreadable;
    }
    // Reached only when kind holds none of the enumerators above; the label is then empty and its
    // line starts with ": ".
    return {};
}

}  // namespace

// The lines follow the order of differences, and an empty list gives an empty array. relativePath
// is appended byte for byte, without a detour through QString, so a name that is not valid UTF-8
// comes out unchanged.
QByteArray differenceLines(const std::vector<Difference>& differences, const QString& folderName)
{
    QByteArray lines;
    const QByteArray prefix = platform::toNativePath(folderName) + '/';
    for (const Difference& difference : differences)
        lines += labelOf(difference.kind).toUtf8() + ": " + prefix +
                 QByteArray::fromStdString(difference.relativePath) + '\n';
    return lines;
}

size_t logDifferences(const TreeComparison& comparison, const QString& folderName)
{
    // Checked before the list is looked at, since a failed comparison proves nothing about the
    // copy; returning 1 keeps it from passing for a copy without differences.
    if (!comparison.status) {
        platform::log(QStringLiteral("verify: %1").arg(comparison.status.message));
        return 1;
    }
    // Every line ends in a newline, so the split leaves an empty last piece: "a\nb\n" gives "a",
    // "b" and "", and the check below drops the third.
    for (const QByteArray& line : differenceLines(comparison.differences, folderName).split('\n')) {
        if (!line.isEmpty())
            platform::log(QStringLiteral("verify: %1").arg(platform::fromNativePath(line)));
    }
    return comparison.differences.size();
}

}  // namespace Transfer
