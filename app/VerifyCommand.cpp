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

#include <array>
#include <cerrno>
#include <functional>
#include <vector>

namespace CommandLine {

namespace {

// A host folder and the name of its copy in the export.
struct HostFolder {
    QString path;
    QString name;
};
using HostFolderList = std::array<HostFolder, 2>;

// How each host folder compares with the export's, in their order.
using FolderComparisons = std::function<std::vector<Transfer::TreeComparison>(const HostFolderList& folders)>;

// Compares both host folders with the export through compare, once what was given has proved to
// be an export: prints the differences of each and the verdict, and returns the status.
int reportComparison(const Transfer::HostFolders& host, const FolderComparisons& compare)
{
    if (!Transfer::hostFoldersPresent(host)) {
        writeHostFoldersMissing();
        return kExitReportedFailure;
    }
    const HostFolderList folders{HostFolder{host.mattes, Transfer::kMattesFolderName},
                                 HostFolder{host.presets, Transfer::kPresetsFolderName}};
    const std::vector<Transfer::TreeComparison> comparisons = compare(folders);
    size_t differenceCount = 0;
    for (size_t index = 0; index < folders.size(); ++index) {
        const Transfer::TreeComparison& comparison = comparisons[index];
        const QString& name = folders[index].name;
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
        // Where libarchive is missing the archive may be sound: a failure of this system, not of what was given.
        if (listed.error == ELIBACC) {
            writeLines(stderr, Texts::kArchiveUnreadableMsg, Texts::archiveReaderUnusableMsg2(listed.message));
            return kExitReportedFailure;
        }
        writeLines(stderr, Texts::kNotAnExportArchiveMsg, listed.message);
        return kExitBadUsage;
    }
    const std::optional<std::string> root = Transfer::dataRootOf(listing.entries);
    if (!root) {
        writeLines(stderr, Texts::kNotAnExportArchiveMsg, Texts::kNoDataInArchiveMsg2);
        return kExitBadUsage;
    }
    return reportComparison(host, [&](const HostFolderList& folders) {
        std::vector<Transfer::TreeComparison> comparisons;
        for (const HostFolder& folder : folders) {
            const std::string inArchive = (root->empty() ? std::string() : *root + '/') + folder.name.toStdString();
            comparisons.push_back(Transfer::compareFolderWithArchive(folder.path, listing, inArchive));
        }
        return comparisons;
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
    // Both folders at once: one set of threads reads the last files of one while it walks the other.
    return reportComparison(host, [&folder](const HostFolderList& folders) {
        std::vector<Transfer::TreePair> pairs;
        for (const HostFolder& hostFolder : folders)
            pairs.push_back({hostFolder.path, platform::joinPath(folder, hostFolder.name)});
        return Transfer::compareTreePairs(pairs);
    });
}

}  // namespace CommandLine
