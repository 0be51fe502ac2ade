// "verify FOLDER": two tree comparisons and their report.
#include "VerifyCommand.h"

#include "CommandLine.h"
#include "ConsoleOutput.h"
#include "transfer/ArchiveImport.h"
#include "transfer/ArchiveListing.h"
#include "transfer/DifferenceLines.h"
#include "transfer/Transfer.h"
#include "transfer/TreeComparison.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "files/BrenvoPath.h"

namespace CommandLine {

namespace {

// "verify ARCHIVE.zip": the archive read once, unpacking nothing, and compared as a folder is.
int verifyExportArchive(const QString& archive, const Transfer::HostFolders& host)
{
    Transfer::ArchiveListing listing;
    if (const platform::Status listed = Transfer::listArchive(archive, listing); !listed) {
        writeLines(stderr, QStringLiteral("エクスポートのアーカイブではありません"), listed.message);
        return kExitBadUsage;
    }
    const std::optional<std::string> root = Transfer::dataRootOf(listing.entries);
    if (!root) {
        writeLines(stderr, QStringLiteral("エクスポートのアーカイブではありません"),
                   QStringLiteral("選択したアーカイブ内に「Mattes」「Presets」のフォルダが含まれていません"));
        return kExitBadUsage;
    }
    if (!Transfer::hostFoldersPresent(host)) {
        writeLines(stderr, Transfer::kHostFoldersMissingMsg, Transfer::kHostFoldersMissingMsg2);
        return kExitReportedFailure;
    }
    size_t differenceCount = 0;
    for (const auto& [hostFolder, name] : {std::pair{host.mattes, Transfer::kMattesFolderName},
                                           std::pair{host.presets, Transfer::kPresetsFolderName}}) {
        const std::string inArchive = (root->empty() ? std::string() : *root + '/') + name.toStdString();
        const Transfer::TreeComparison comparison = Transfer::compareFolderWithArchive(hostFolder, listing, inArchive);
        if (!comparison.status.ok()) {
            writeLines(stderr, QStringLiteral("検証できません"), comparison.status.message);
            return kExitReportedFailure;
        }
        writeBytes(stdout, Transfer::differenceLines(comparison.differences, name));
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

}  // namespace

int verifyExportFolder(const QString& folder, const Transfer::HostFolders& host)
{
    if (Transfer::isArchiveSource(folder))
        return verifyExportArchive(folder, host);
    if (platform::itemKind(folder) != platform::ItemKind::Folder) {
        writeLines(stderr, QStringLiteral("検証するフォルダがありません"), folder);
        return kExitBadUsage;
    }
    const QString exportMattes = platform::joinPath(folder, Transfer::kMattesFolderName);
    const QString exportPresets = platform::joinPath(folder, Transfer::kPresetsFolderName);
    if (!BrenvoPath::isFolderPath(exportMattes) || !BrenvoPath::isFolderPath(exportPresets)) {
        writeLines(stderr, QStringLiteral("エクスポートのフォルダではありません"),
                   QStringLiteral("選択したフォルダ内に「Mattes」「Presets」のフォルダが含まれていません"));
        return kExitBadUsage;
    }
    if (!Transfer::hostFoldersPresent(host)) {
        writeLines(stderr, Transfer::kHostFoldersMissingMsg, Transfer::kHostFoldersMissingMsg2);
        return kExitReportedFailure;
    }

    size_t differenceCount = 0;
    const struct {
        const QString& hostFolder;
        const QString& exportFolder;
        const QString& name;
    } pairs[] = {{host.mattes, exportMattes, Transfer::kMattesFolderName},
                 {host.presets, exportPresets, Transfer::kPresetsFolderName}};
    for (const auto& pair : pairs) {
        const Transfer::TreeComparison comparison = Transfer::compareTrees(pair.hostFolder, pair.exportFolder);
        if (!comparison.status.ok()) {
            writeLines(stderr, QStringLiteral("検証できません"), comparison.status.message);
            return kExitReportedFailure;
        }
        writeBytes(stdout, Transfer::differenceLines(comparison.differences, pair.name));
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

}  // namespace CommandLine
