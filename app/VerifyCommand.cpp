// "verify FOLDER": two tree comparisons and their report.
#include "VerifyCommand.h"

#include "ConsoleOutput.h"
#include "ExitStatus.h"
#include "texts/Texts.h"
#include "transfer/ArchiveImport.h"
#include "transfer/ArchiveListing.h"
#include "transfer/DifferenceLines.h"
#include "transfer/Transfer.h"
#include "transfer/TreeComparison.h"

#include "files/BrenvoPath.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Paths.h"

#include <functional>

namespace CommandLine {

namespace {

// How one host folder (hostFolder, named name in the export) compares with the export's.
using FolderComparison = std::function<Transfer::TreeComparison(const QString& hostFolder, const QString& name)>;

// Compares both host folders with the export through compare, once what was given has proved to
// be an export: prints the differences of each and the verdict, and returns the status.
int reportComparison(const Transfer::HostFolders& host, const FolderComparison& compare)
{
    if (!Transfer::hostFoldersPresent(host)) {
        writeHostFoldersMissing();
        return kExitReportedFailure;
    }
    size_t differenceCount = 0;
    for (const auto& [hostFolder, name] :
         {std::pair{host.mattes, Transfer::kMattesFolderName}, std::pair{host.presets, Transfer::kPresetsFolderName}}) {
        const Transfer::TreeComparison comparison = compare(hostFolder, name);
        if (!comparison.status.ok()) {
            writeLines(stderr, Texts::kCannotVerifyMsg, comparison.status.message);
            return kExitReportedFailure;
        }
        writeBytes(stdout, Transfer::differenceLines(comparison.differences, name));
        differenceCount += comparison.differences.size();
    }
    if (differenceCount == 0) {
        writeLines(stdout, Texts::kExportMatchesMsg);
        return kExitSuccess;
    }
    writeLines(stderr, Texts::kExportDiffersMsg, Texts::differenceCountMsg2(differenceCount));
    return kExitReportedFailure;
}

// "verify ARCHIVE.zip": the archive read once, unpacking nothing, and compared as a folder is.
int verifyExportArchive(const QString& archive, const Transfer::HostFolders& host)
{
    Transfer::ArchiveListing listing;
    if (const platform::Status listed = Transfer::listArchive(archive, listing); !listed) {
        writeLines(stderr, Texts::kNotAnExportArchiveMsg, listed.message);
        return kExitBadUsage;
    }
    const std::optional<std::string> root = Transfer::dataRootOf(listing.entries);
    if (!root) {
        writeLines(stderr, Texts::kNotAnExportArchiveMsg, Texts::kNoDataInArchiveMsg2);
        return kExitBadUsage;
    }
    return reportComparison(host, [&](const QString& hostFolder, const QString& name) {
        const std::string inArchive = (root->empty() ? std::string() : *root + '/') + name.toStdString();
        return Transfer::compareFolderWithArchive(hostFolder, listing, inArchive);
    });
}

}  // namespace

int verifyExportFolder(const QString& folder, const Transfer::HostFolders& host)
{
    if (Transfer::isArchiveSource(folder))
        return verifyExportArchive(folder, host);
    if (platform::itemKind(folder) != platform::ItemKind::Folder) {
        writeLines(stderr, Texts::kNoFolderToVerifyMsg, folder);
        return kExitBadUsage;
    }
    if (!BrenvoPath::isFolderPath(platform::joinPath(folder, Transfer::kMattesFolderName)) ||
        !BrenvoPath::isFolderPath(platform::joinPath(folder, Transfer::kPresetsFolderName))) {
        writeLines(stderr, Texts::kNotAnExportFolderMsg, Texts::kNoDataInFolderMsg2);
        return kExitBadUsage;
    }
    return reportComparison(host, [&folder](const QString& hostFolder, const QString& name) {
        return Transfer::compareTrees(hostFolder, platform::joinPath(folder, name));
    });
}

}  // namespace CommandLine
