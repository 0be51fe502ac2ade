// The archive export: a walk of each host folder into libarchive's ZIP writer (platform/ZipWriting.h).
#include "ArchiveExport.h"

#include "ArchiveListing.h"
#include "DifferenceLines.h"
#include "ImportSource.h"
#include "RunGuard.h"
#include "TestHook.h"

#include "platform/Cancellation.h"
#include "platform/DirectoryWalk.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/MoveItem.h"
#include "platform/Paths.h"
#include "platform/ZipWriting.h"
#include "files/BrenvoPath.h"

#include <cerrno>
#include <optional>

namespace Transfer {
namespace {

const QString kArchiveSuffix = QStringLiteral(".zip");
const QString kNoMsg2 = QStringLiteral("");

// Deflate's usual level, the one zip and most archivers use by default.
constexpr int kCompressionLevel = 6;
constexpr int kNameAttempts = 1000;

void removePartialArchives(const QString& destination)
{
    const QString prefix = platform::lastPathComponent(partialArchivePrefix(destination));
    const std::optional<QStringList> names = platform::folderEntryNames(destination);
    if (!names)
        return;
    for (const QString& name : *names) {
        const QString path = platform::joinPath(destination, name);
        if (name.size() != prefix.size() + 6 + kArchiveSuffix.size() || !name.startsWith(prefix) ||
            !name.endsWith(kArchiveSuffix) || platform::itemKindNoFollow(path) != platform::ItemKind::File)
            continue;
        if (const platform::Status removed = platform::removeTree(path); !removed)
            platform::log(QStringLiteral("export: could not remove the partial archive %1: %2").arg(path, removed.message));
    }
}

std::optional<QString> publishArchive(const QString& partial, const QString& destination)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString candidate = firstFreeExportArchive(destination);
        const platform::Status moved = platform::moveItem(partial, candidate);
        if (moved) {
            if (const platform::Status synced = platform::syncFolderEntries(destination); !synced)
                platform::log(QStringLiteral("export: could not sync %1: %2").arg(destination, synced.message));
            return candidate;
        }
        if (moved.error != EEXIST) {
            platform::log(QStringLiteral("export: could not name the archive: %1").arg(moved.message));
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool isCancelled(Conversation& conversation)
{
    const platform::Cancellation* cancellation = conversation.cancellation();
    return cancellation != nullptr && cancellation->isCancelled();
}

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

}  // namespace

QString firstFreeExportArchive(const QString& destination)
{
    const QString basePath = platform::joinPath(destination, kExportFolderName);
    const auto taken = [](const QString& path) {
        return BrenvoPath::isFolderOrFilePath(path) || platform::isPresent(platform::itemKindNoFollow(path));
    };
    QString candidate = basePath + kArchiveSuffix;
    for (int counter = 2; taken(candidate); ++counter)
        candidate = basePath + u'-' + QString::number(counter) + kArchiveSuffix;
    return candidate;
}

QString partialArchivePrefix(const QString& destination)
{
    return platform::joinPath(destination, u'.' + kExportFolderName + QStringLiteral("-partial-"));
}

void exportArchiveInto(const QString& destination, const HostFolders& host, Conversation& conversation, CopyCheck check)
{
    if (liesInHostFolder(destination, host)) {
        conversation.tell(Outcome::Failure, QStringLiteral("このフォルダは選択できません"),
                          QStringLiteral("QuadraLoomのMattes・Presetsフォルダの中や、それらを含むフォルダは選択できません"));
        return;
    }
    const RunGuard guard(host, conversation);
    if (!guard.held() || refusedForLeftoversOfInterruptedRuns(host, conversation))
        return;
    std::optional<platform::ZipWriter> writer;
    if (platform::createFolderWithParents(destination)) {
        removePartialArchives(destination);
        platform::Status created = platform::Status::success();
        writer = platform::ZipWriter::create(partialArchivePrefix(destination), kArchiveSuffix, kCompressionLevel, created);
        if (!writer)
            platform::log(QStringLiteral("export: %1").arg(created.message));
    }
    if (!writer) {
        conversation.tell(Outcome::Failure, QStringLiteral("出力フォルダが作成できません"),
                          QStringLiteral("書き込み権限のあるフォルダを選択してください"));
        return;
    }
    const QString partial = writer->path();
    const auto removePartial = [&] {
        if (const platform::Status removed = platform::removeTree(partial); !removed)
            platform::log(QStringLiteral("export: could not remove %1: %2").arg(partial, removed.message));
    };
    const auto tellCancelled = [&] {
        removePartial();
        conversation.tell(Outcome::Cancelled, QStringLiteral("書き出しをキャンセルしました"),
                          QStringLiteral("途中まで書き出したファイルは削除しました"));
    };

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
    if (isCancelled(conversation)) {
        tellCancelled();
        return;
    }
    if (!written) {
        removePartial();
        conversation.tell(Outcome::Failure, QStringLiteral("ファイルコピー失敗"), kNoMsg2);
        return;
    }
    stopForTestsAt("export-archived");
    const size_t differences = check == CopyCheck::CompareWithSource ? differencesOfArchive(partial, host, conversation) : 0;
    if (isCancelled(conversation)) {
        tellCancelled();
        return;
    }
    if (differences > 0) {
        removePartial();
        conversation.tell(Outcome::Failure, QStringLiteral("書き出したファイルが元と一致しません"),
                          QStringLiteral("違い: %1 件。書き出しは残していません").arg(differences));
        return;
    }
    platform::Cancellation* cancellation = conversation.cancellation();
    if (cancellation != nullptr && !cancellation->commit()) {
        tellCancelled();
        return;
    }
    conversation.phaseChanged(Phase::Switching);
    const std::optional<QString> archive = publishArchive(partial, destination);
    if (!archive) {
        removePartial();
        conversation.tell(Outcome::Failure, QStringLiteral("ファイルコピー失敗"), kNoMsg2);
        return;
    }
    conversation.tell(Outcome::Success, QStringLiteral("書き出しに成功しました"),
                      QStringLiteral("「%1」のファイル名で書き出しました").arg(platform::lastPathComponent(*archive)));
}

}  // namespace Transfer
