// "verify FOLDER": two tree comparisons and their report.
#include "Verify.h"

#include "CommandLine.h"
#include "ConsoleOutput.h"
#include "Transfer.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "files/BrenvoPath.h"

namespace Transfer {
namespace {

// Checks an export against the host data and turns the result into printed lines and an exit
// status. verifyExportFolder first rules out a wrong folder and missing host folders, then
// compares Mattes and Presets in turn. Each comparison's differences pass through differenceLines,
// which takes its wording from labelOf, and their number is summed to decide the verdict.
QString labelOf(DifferenceKind kind)
{
    switch (kind) {
        case DifferenceKind::MissingFromCopy:
            return QStringLiteral("エクスポートにありません");
        case DifferenceKind::OnlyInCopy:
            return QStringLiteral("エクスポートにだけあります");
        case DifferenceKind::KindDiffers:
            return QStringLiteral("種類が違います");
        case DifferenceKind::SizeDiffers:
            return QStringLiteral("大きさが違います");
        case DifferenceKind::ContentDiffers:
            return QStringLiteral("内容が違います");
        case DifferenceKind::LinkTargetDiffers:
            return QStringLiteral("リンク先が違います");
        case DifferenceKind::Unreadable:
            return QStringLiteral("読み取れません");
    }
    // Reached only by a value outside the enumerators above. With no default case, compilers that
    // warn about switches can point out a new kind that has no label.
    return {};
}

}  // namespace

QByteArray differenceLines(const std::vector<Difference>& differences, const QString& folderName)
{
    QByteArray lines;
    // The line is put together as bytes, and relativePath is never decoded to a QString, so a file
    // name that is not valid text is printed unchanged.
    const QByteArray prefix = platform::toNativePath(folderName) + '/';
    for (const Difference& difference : differences)
        lines += labelOf(difference.kind).toUtf8() + ": " + prefix +
                 QByteArray::fromStdString(difference.relativePath) + '\n';
    return lines;
}

int verifyExportFolder(const QString& folder, const HostFolders& host)
{
    if (platform::itemKind(folder) != platform::ItemKind::Folder) {
        writeLines(stderr, QStringLiteral("検証するフォルダがありません"), folder);
        return kExitBadUsage;
    }
    const QString exportMattes = platform::joinPath(folder, kMattesFolderName);
    const QString exportPresets = platform::joinPath(folder, kPresetsFolderName);
    if (!BrenvoPath::isFolderPath(exportMattes) || !BrenvoPath::isFolderPath(exportPresets)) {
        writeLines(stderr, QStringLiteral("エクスポートのフォルダではありません"),
                   QStringLiteral("選択したフォルダ内に「Mattes」「Presets」のフォルダが含まれていません"));
        return kExitBadUsage;
    }
    // Tested after the folder's own checks, so a wrong argument gives the bad usage status even
    // when the host folders are missing too.
    if (!hostFoldersPresent(host)) {
        writeLines(stderr, kHostFoldersMissingMsg, kHostFoldersMissingMsg2);
        return kExitReportedFailure;
    }

    size_t differenceCount = 0;
    // The members are references, so no strings are copied; what they refer to outlives the loop.
    const struct {
        const QString& hostFolder;
        const QString& exportFolder;
        const QString& name;
    } pairs[] = {{host.mattes, exportMattes, kMattesFolderName}, {host.presets, exportPresets, kPresetsFolderName}};
    for (const auto& pair : pairs) {
        // The host side goes first and the export second, as the labels for missing and extra
        // items name the export as the copy.
        const TreeComparison comparison = compareTrees(pair.hostFolder, pair.exportFolder);
        // A failed comparison ends the run without a verdict. If it is the Presets one, the Mattes
        // differences are already printed.
        if (!comparison.status.ok()) {
            writeLines(stderr, QStringLiteral("検証できません"), comparison.status.message);
            return kExitReportedFailure;
        }
        writeBytes(stdout, differenceLines(comparison.differences, pair.name));
        // Two differences in Mattes and one in Presets make 3. An unreadable item counts like any
        // other, so it rules out a match.
        differenceCount += comparison.differences.size();
    }
    if (differenceCount == 0) {
        writeLines(stdout, QStringLiteral("エクスポートはホストのデータと一致しています"), QString());
        return kExitSuccess;
    }
    writeLines(stderr, QStringLiteral("エクスポートはホストのデータと一致しません"),
               QStringLiteral("違い: %1 件").arg(differenceCount));
    return kExitReportedFailure;
}

}  // namespace Transfer
