// The archive export: a walk of each host folder into libarchive's ZIP writer (app/transfer/ZipWriting.h).
#include "ArchiveExport.h"

#include "ArchiveListing.h"
#include "DifferenceLines.h"
#include "PartialExport.h"
#include "RunGuard.h"
#include "TestHook.h"

#include "texts/Texts.h"

#include "ZipWriting.h"
#include "platform/system/DirectoryWalk.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Log.h"
#include "platform/system/Paths.h"

#include <optional>

namespace Transfer {
namespace {

// Deflate's usual level, the one zip and most archivers use by default.
constexpr int kCompressionLevel = 6;

// Writes one host folder, as entryFolder ("QLMaskPresetData/Mattes"), and all below it. False
// (logged) at the first entry that cannot be written, or once the run is cancelled.
bool archiveFolder(platform::ZipWriter& writer, const QString& hostFolder, const QByteArray& entryFolder,
                   Conversation& conversation, qint64& files, quint64& bytes)
{
    // The host folder itself may be a link to a folder, as start-up accepts; its content goes in.
    if (const platform::Status added = writer.add(entryFolder, hostFolder, platform::ZipWriter::FollowLink::Yes); !added) {
        platform::log(QStringLiteral("export: %1").arg(added.message));
        return false;
    }
    bool written = true;
    const platform::Status walked = platform::walkTree(hostFolder, [&](const platform::WalkEntry& entry) {
        if (isCancelled(conversation)) {
            written = false;
            return platform::WalkStep::Stop;
        }
        const QByteArray relative(entry.relativePath().data(), qsizetype(entry.relativePath().size()));
        const QString source = platform::joinPath(hostFolder, platform::fromNativePath(relative));
        const platform::Status added = writer.add(entryFolder + '/' + relative, source, platform::ZipWriter::FollowLink::No,
                                                  [&](quint64 piece) {
                                                      bytes += piece;
                                                      conversation.copyProgressed(files, bytes);
                                                  });
        if (!added) {
            platform::log(QStringLiteral("export: %1").arg(added.message));
            written = false;
            return platform::WalkStep::Stop;
        }
        if (entry.kind() != platform::ItemKind::Folder || entry.isLink()) {
            ++files;
            conversation.copyProgressed(files, bytes);
        }
        stopForTestsAt("export-archiving");
        return platform::WalkStep::Continue;
    });
    if (!walked) {
        platform::log(QStringLiteral("export: %1").arg(walked.message));
        return false;
    }
    return written;
}

// Reads the finished archive back and compares it with the host folders; the differences go to
// the log, their number comes back. An archive that cannot be read counts as one.
size_t differencesOfArchive(const QString& archive, const HostFolders& host, Conversation& conversation)
{
    conversation.phaseChanged(Phase::Verifying);
    ArchiveListing listing;
    if (const platform::Status listed = listArchive(archive, listing); !listed) {
        platform::log(QStringLiteral("verify: %1").arg(listed.message));
        return 1;
    }
    size_t differences = 0;
    for (const QString* hostFolder : {&host.mattes, &host.presets}) {
        const QString name = platform::lastPathComponent(*hostFolder);
        differences += logDifferences(
            compareFolderWithArchive(*hostFolder, listing, (kExportFolderName + u'/' + name).toStdString()), name);
    }
    return differences;
}

Told cancelled()
{
    return {Outcome::Cancelled, Texts::kExportCancelledMsg, Texts::kPartialFileRemovedMsg2};
}

Told copyFailed()
{
    return {Outcome::Failure, Texts::kCopyFailedMsg, Texts::kNoMsg2};
}

// The archive export's steps once the lock is held: the archive written into a partial file, the
// comparison, and the name it takes. The partial file is gone by the time the end is told, unless
// it took its name.
Told exportArchiveSteps(const QString& destination, const HostFolders& host, Conversation& conversation,
                        CopyCheck check)
{
    std::optional<platform::ZipWriter> writer;
    if (platform::createFolderWithParents(destination)) {
        removePartialExports(destination, kArchiveExport);
        platform::Status created = platform::Status::success();
        writer = platform::ZipWriter::create(partialArchivePrefix(destination), kArchiveExport.suffix, kCompressionLevel,
                                             created);
        if (!writer)
            platform::log(QStringLiteral("export: %1").arg(created.message));
    }
    if (!writer)
        return {Outcome::Failure, Texts::kCannotCreateOutputMsg, Texts::kCannotCreateOutputMsg2};
    PartialExport partial(writer->path(), kArchiveExport);

    conversation.copyStarting({host.mattes, host.presets}, {});
    qint64 files = 0;
    quint64 bytes = 0;
    const QByteArray top = platform::toNativePath(kExportFolderName);
    bool written = archiveFolder(*writer, host.mattes, top + '/' + platform::toNativePath(kMattesFolderName),
                                 conversation, files, bytes) &&
                   archiveFolder(*writer, host.presets, top + '/' + platform::toNativePath(kPresetsFolderName),
                                 conversation, files, bytes);
    if (written) {
        if (const platform::Status finished = writer->finish(); !finished) {
            platform::log(QStringLiteral("export: %1").arg(finished.message));
            written = false;
        }
    }
    writer.reset();
    if (isCancelled(conversation))
        return cancelled();
    if (!written)
        return copyFailed();
    stopForTestsAt("export-archived");
    const size_t differences = check == CopyCheck::CompareWithSource ? differencesOfArchive(partial.path(), host, conversation) : 0;
    if (isCancelled(conversation))
        return cancelled();
    if (differences > 0)
        return {Outcome::Failure, Texts::kExportedFilesDifferMsg, Texts::exportedFilesDifferMsg2(differences)};
    if (!passPointOfNoReturn(conversation))
        return cancelled();
    const platform::Result<QString> archive = partial.publish(destination);
    if (!archive)
        return copyFailed();
    return {Outcome::Success, Texts::kExportSucceededMsg, Texts::exportedAsFileMsg2(platform::lastPathComponent(*archive))};
}

}  // namespace

QString firstFreeExportArchive(const QString& destination)
{
    return firstFreeExportName(destination, kArchiveExport.suffix);
}

QString partialArchivePrefix(const QString& destination)
{
    return partialExportPrefix(destination);
}

void exportArchiveInto(const QString& destination, const HostFolders& host, Conversation& conversation, CopyCheck check)
{
    if (liesInHostFolder(destination, host)) {
        conversation.tell(Outcome::Failure, Texts::kInsideHostMsg, Texts::kInsideHostMsg2);
        return;
    }
    const RunGuard guard(host, conversation);
    if (!guard.held() || refusedForLeftoversOfInterruptedRuns(host, conversation))
        return;
    tell(conversation, exportArchiveSteps(destination, host, conversation, check));
}

}  // namespace Transfer
