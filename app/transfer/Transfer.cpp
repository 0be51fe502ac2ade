// The export and import steps, with their command lines and texts.
#include "Transfer.h"

#include "DifferenceLines.h"
#include "ImportSource.h"
#include "ImportStaging.h"
#include "Journal.h"
#include "Recovery.h"
#include "RunGuard.h"
#include "TestHook.h"
#include "TreeComparison.h"
#include "TreeRemoval.h"

#include "platform/Cancellation.h"
#include "platform/DirectoryWalk.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/MoveItem.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ShellQuoting.h"
#include "platform/TextDecoding.h"
#include "platform/UniqueFolder.h"
#include "files/BrenvoPath.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace Transfer {

const QString kExportFolderName = QStringLiteral("QLMaskPresetData");
const QString kMattesFolderName = QStringLiteral("Mattes");
const QString kPresetsFolderName = QStringLiteral("Presets");

namespace {

const QString kCopyFailedMsg = QStringLiteral("ファイルコピー失敗");
const QString kCannotCreateMsg = QStringLiteral("出力フォルダが作成できません");
const QString kCannotCreateMsg2 = QStringLiteral("書き込み権限のあるフォルダを選択してください");
const QString kInsideHostMsg = QStringLiteral("このフォルダは選択できません");
const QString kInsideHostMsg2 =
    QStringLiteral("QuadraLoomのMattes・Presetsフォルダの中や、それらを含むフォルダは選択できません");
const QString kNoMsg2 = QStringLiteral("");

// How far an export goes on trying the next free name when another export takes each one first.
constexpr int kNameAttempts = 1000;

// The path with every link resolved, also when its last components do not exist yet (a
// destination that the export will create): the deepest existing folder is resolved and the rest
// appended as it stands.
std::optional<QString> resolvedAsFarAsItExists(const QString& path)
{
    QString existing = path;
    QString rest;
    while (true) {
        if (const std::optional<QString> resolved = platform::resolvedPath(existing))
            return rest.isEmpty() ? *resolved : platform::joinPath(*resolved, rest);
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return std::nullopt;
        const QString last = existing.mid(slash + 1);
        rest = rest.isEmpty() ? last : platform::joinPath(last, rest);
        existing = existing.left(slash);
    }
}

bool isSameOrInside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder == QStringLiteral("/") ? folder : folder + u'/');
}

// Which places touch a host folder: the host folder and what lies inside it, or also the folders
// that hold it.
enum class Touching { InsideOnly, InsideOrHolding };

// True when path is a host folder or lies inside one, or, with Touching::InsideOrHolding, holds one.
bool touchesHostFolder(const QString& path, const HostFolders& host, Touching touching)
{
    const std::optional<QString> resolved = resolvedAsFarAsItExists(path);
    if (!resolved)
        return false;
    for (const QString& hostFolder : {host.mattes, host.presets}) {
        const std::optional<QString> real = platform::resolvedPath(hostFolder);
        if (!real)
            continue;
        if (isSameOrInside(*resolved, *real) ||
            (touching == Touching::InsideOrHolding && isSameOrInside(*real, *resolved)))
            return true;
    }
    return false;
}

void removePartialExports(const QString& destination)
{
    const QString prefix = platform::lastPathComponent(partialExportPrefix(destination));
    const std::optional<QStringList> names = platform::folderEntryNames(destination);
    if (!names)
        return;
    for (const QString& name : *names) {
        const QString path = platform::joinPath(destination, name);
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix) ||
            platform::itemKindNoFollow(path) != platform::ItemKind::Folder)
            continue;
        if (const platform::Status removed = removeTreeInParallel(path); !removed)
            platform::log(QStringLiteral("export: could not remove the partial export %1: %2").arg(path, removed.message));
    }
}

// Gives the partial folder the first free export folder name; another export may take a name
// between the look and the rename, so a taken name means trying the next one.
std::optional<QString> publishExport(const QString& partial, const QString& destination)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString candidate = firstFreeExportFolder(destination);
        const platform::Status moved = platform::moveItem(partial, candidate);
        if (moved)
            return candidate;
        if (moved.error != EEXIST && moved.error != ENOTEMPTY) {
            platform::log(QStringLiteral("export: could not name the export folder: %1").arg(moved.message));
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

// The point after which the run goes to its end: false when the user cancelled before it.
bool passPointOfNoReturn(Conversation& conversation)
{
    platform::Cancellation* cancellation = conversation.cancellation();
    if (cancellation != nullptr && !cancellation->commit())
        return false;
    conversation.phaseChanged(Phase::Switching);
    return true;
}

struct CopyOf {
    QString folder;
    QString into;
};

// Runs both copies, the second only when the first succeeded, under the run's cancellation so
// that a cancel ends the copy that is running.
bool copyBoth(const CopyOf& first, const CopyOf& second, Conversation& conversation)
{
    std::optional<platform::CancellationScope> scope;
    if (platform::Cancellation* cancellation = conversation.cancellation())
        scope.emplace(*cancellation);
    return copyFolderInto(first.folder, first.into) && copyFolderInto(second.folder, second.into);
}

// Compares each copy with its original; the differences go to the log, their number comes back.
// A comparison that cannot be made counts as a difference.
size_t countDifferencesOfCopies(std::initializer_list<std::pair<QString, QString>> originalsAndCopies,
                                Conversation& conversation)
{
    conversation.phaseChanged(Phase::Verifying);
    size_t differences = 0;
    for (const auto& [original, copy] : originalsAndCopies) {
        differences += logDifferences(compareTrees(original, copy), platform::lastPathComponent(original));
    }
    return differences;
}

// How many conflicting names an alert shows before it counts the rest.
constexpr size_t kConflictsShown = 10;

// Refuses a run that would build on what an interrupted one left (a run that held the lock when
// this one started may have been killed since): an import would write its journal over one that
// names unfinished work, and both would read or take host folders that are half switched.
bool refusedForLeftovers(const HostFolders& host, Conversation& conversation)
{
    const std::optional<QStringList> leftovers = leftoversOfInterruptedRuns(host);
    if (leftovers && leftovers->isEmpty())
        return false;
    conversation.tell(Outcome::Failure, kRecoveryFailedMsg,
                      leftBehindText(leftovers ? *leftovers : QStringList{folderHoldingHostFolders(host)}));
    return true;
}

// The paths where a staged folder meets a host non-folder of the same name or the other way
// round, which a merge cannot take, Mattes first; nullopt (and a log line) when the folders cannot
// be read.
std::optional<std::vector<std::string>> kindConflicts(const QString& stagedMattes, const QString& stagedPresets,
                                                      const HostFolders& host)
{
    std::vector<std::string> all;
    const struct {
        const QString& staged;
        const QString& hostFolder;
        const QString& name;
    } pairs[] = {{stagedMattes, host.mattes, kMattesFolderName}, {stagedPresets, host.presets, kPresetsFolderName}};
    for (const auto& pair : pairs) {
        const std::optional<std::vector<std::string>> found =
            kindConflictsBetween(pair.staged, pair.hostFolder, platform::toNativePath(pair.name).toStdString() + '/');
        if (!found) {
            platform::log(QStringLiteral("import: cannot compare the staged copy %1 with the host folder %2").arg(pair.staged, pair.hostFolder));
            return std::nullopt;
        }
        all.insert(all.end(), found->begin(), found->end());
    }
    return all;
}

QString kindConflictsText(const std::vector<std::string>& conflicts)
{
    QStringList names;
    for (size_t index = 0; index < std::min(conflicts.size(), kConflictsShown); ++index)
        names.append(platform::fromNativePath(QByteArray::fromStdString(conflicts[index])));
    QString text = QStringLiteral("同じ名前のフォルダとファイルがあるため取り込めません：「%1」").arg(names.join(QStringLiteral("」「")));
    if (conflicts.size() > kConflictsShown)
        text += QStringLiteral("ほか %1 件").arg(conflicts.size() - kConflictsShown);
    return text;
}

void removeWorkFolder(std::optional<ImportStaging>& staging)
{
    if (!staging)
        return;
    if (const platform::Status removed = staging->removeWorkFolder(); !removed)
        platform::log(QStringLiteral("import: could not remove %1: %2").arg(staging->workFolder(), removed.message));
}

// A folder that holds Mattes and Presets: both copied by cp, the presets only once the masks were.
class FolderSource final : public ImportSource {
public:
    FolderSource(QString mattes, QString presets) : mattes_(std::move(mattes)), presets_(std::move(presets)) {}

    std::optional<StagingFailure> stage(const QString& mattesWork, const QString& presetsWork,
                                        Conversation& conversation) override
    {
        conversation.copyStarting({mattes_, presets_}, {mattesWork, presetsWork});
        if (copyBoth({mattes_, mattesWork}, {presets_, presetsWork}, conversation))
            return std::nullopt;
        return StagingFailure{kCopyFailedMsg, kNoMsg2};
    }

    size_t differencesFromStaged(const QString& stagedMattes, const QString& stagedPresets,
                                 Conversation& conversation) override
    {
        return countDifferencesOfCopies({{mattes_, stagedMattes}, {presets_, stagedPresets}}, conversation);
    }

private:
    QString mattes_;
    QString presets_;
};

}  // namespace

QString firstFreeExportFolder(const QString& destination)
{
    const QString basePath = platform::joinPath(destination, kExportFolderName);
    QString candidate = basePath;
    // A dangling link follows to nothing, yet its name cannot be made into a folder either. A name
    // that cannot be looked at is not taken: every other name in that folder would be the same, and
    // creating the folder reports the failure.
    const auto taken = [](const QString& path) {
        return BrenvoPath::isFolderOrFilePath(path) || platform::isPresent(platform::itemKindNoFollow(path));
    };
    for (int counter = 2; taken(candidate); ++counter)
        candidate = basePath + u'-' + QString::number(counter);  // no arg(): the path may hold "%1"
    return candidate;
}

QString partialExportPrefix(const QString& destination)
{
    return platform::joinPath(destination, u'.' + kExportFolderName + QStringLiteral("-partial-"));
}

QString copyCommandLine(const QString& folder, const QString& into)
{
    return QStringLiteral("exec cp -r -f -H -T %1 %2")
        .arg(platform::quoteForShell(folder),
             platform::quoteForShell(platform::joinPath(into, platform::lastPathComponent(folder))));
}

bool runCopy(const QString& commandLine)
{
    platform::ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = QStringList{QStringLiteral("-c"), commandLine};
    const platform::ProcessRun run = platform::runProcess(request);
    if (!run.status) {
        platform::log(QStringLiteral("copy: could not run the shell: %1").arg(run.status.message));
        return false;
    }
    return !platform::decodeUtf8(run.output.standardOutput).isNull() &&
           platform::decodeUtf8(run.output.standardError).isEmpty() && run.output.exitCode == 0;
}

bool copyFolderInto(const QString& folder, const QString& into)
{
    const QString name = platform::lastPathComponent(folder);
    std::optional<QStringList> expected = platform::folderEntryNames(into);
    if (!expected || expected->contains(name)) {
        platform::log(QStringLiteral("copy: %1 cannot be read, or already holds %2").arg(into, name));
        return false;
    }
    if (!runCopy(copyCommandLine(folder, into)))
        return false;
    expected->append(name);
    std::optional<QStringList> found = platform::folderEntryNames(into);
    if (found) {
        std::sort(found->begin(), found->end());
        std::sort(expected->begin(), expected->end());
    }
    if (!found || *found != *expected ||
        platform::itemKindNoFollow(platform::joinPath(into, name)) != platform::ItemKind::Folder) {
        platform::log(QStringLiteral("copy: the copy of %1 did not land as %2 in %3").arg(folder, name, into));
        return false;
    }
    return true;
}

void exportInto(const QString& destination, const HostFolders& host, Conversation& conversation, CopyCheck check)
{
    if (touchesHostFolder(destination, host, Touching::InsideOnly)) {
        conversation.tell(Outcome::Failure, kInsideHostMsg, kInsideHostMsg2);
        return;
    }
    const RunGuard guard(host, conversation);
    if (!guard.held() || refusedForLeftovers(host, conversation))
        return;
    std::optional<QString> partial;
    if (platform::createFolderWithParents(destination)) {
        removePartialExports(destination);
        partial = platform::createUniqueUsualFolder(partialExportPrefix(destination));
    }
    if (!partial) {
        conversation.tell(Outcome::Failure, kCannotCreateMsg, kCannotCreateMsg2);
        return;
    }
    conversation.copyStarting({host.mattes, host.presets}, {*partial});
    // The presets are copied only when the masks were.
    const bool copied = copyBoth({host.mattes, *partial}, {host.presets, *partial}, conversation);
    const auto removePartial = [&] {
        if (const platform::Status removed = removeTreeInParallel(*partial); !removed)
            platform::log(QStringLiteral("export: could not remove %1: %2").arg(*partial, removed.message));
    };
    if (copied)
        stopForTestsAt("export-copied");
    const size_t differences =
        copied && check == CopyCheck::CompareWithSource
            ? countDifferencesOfCopies({{host.mattes, platform::joinPath(*partial, kMattesFolderName)},
                                        {host.presets, platform::joinPath(*partial, kPresetsFolderName)}},
                                       conversation)
            : 0;
    if (isCancelled(conversation) || (copied && differences == 0 && !passPointOfNoReturn(conversation))) {
        removePartial();
        conversation.tell(Outcome::Cancelled, QStringLiteral("書き出しをキャンセルしました"),
                          QStringLiteral("途中まで書き出したフォルダは削除しました"));
        return;
    }
    if (differences > 0) {
        removePartial();
        conversation.tell(Outcome::Failure, QStringLiteral("書き出したファイルが元と一致しません"),
                          QStringLiteral("違い: %1 件。書き出しは残していません").arg(differences));
        return;
    }
    const std::optional<QString> exportFolder = copied ? publishExport(*partial, destination) : std::nullopt;
    if (!exportFolder) {
        removePartial();
        conversation.tell(Outcome::Failure, kCopyFailedMsg, kNoMsg2);
        return;
    }
    conversation.tell(Outcome::Success, QStringLiteral("書き出しに成功しました"),
                      QStringLiteral("「%1」のフォルダ名で書き出しました").arg(platform::lastPathComponent(*exportFolder)));
}

void importFrom(const QString& source, const HostFolders& host, Conversation& conversation, CopyCheck check)
{
    const QString sourceMattes = platform::joinPath(source, kMattesFolderName);
    const QString sourcePresets = platform::joinPath(source, kPresetsFolderName);
    if (!BrenvoPath::isFolderPath(sourceMattes) || !BrenvoPath::isFolderPath(sourcePresets)) {
        conversation.tell(Outcome::Failure, QStringLiteral("インポートする情報が含まれていません"),
                          QStringLiteral("選択したフォルダ内に「Mattes」「Presets」のフォルダが含まれていません"));
        return;
    }
    if (touchesHostFolder(source, host, Touching::InsideOnly) ||
        touchesHostFolder(sourceMattes, host, Touching::InsideOrHolding) ||
        touchesHostFolder(sourcePresets, host, Touching::InsideOrHolding)) {
        conversation.tell(Outcome::Failure, kInsideHostMsg, kInsideHostMsg2);
        return;
    }

    FolderSource folderSource(sourceMattes, sourcePresets);
    importWith(folderSource, host, conversation, check);
}

void importWith(ImportSource& source, const HostFolders& host, Conversation& conversation, CopyCheck check)
{
    const bool deleteFirst = conversation.ask(QStringLiteral("すでに入っているマスク・プリセットファイルを削除して取り込みみますか？"),
                                              kNoMsg2, QStringLiteral("削除して取込み"),
                                              QStringLiteral("そのまま取り込み"));
    const RunGuard guard(host, conversation);
    if (!guard.held() || refusedForLeftovers(host, conversation))
        return;

    std::optional<ImportStaging> mattes = ImportStaging::create(host.mattes);
    std::optional<ImportStaging> presets = mattes ? ImportStaging::create(host.presets) : std::nullopt;
    std::optional<StagingFailure> stagingFailure = StagingFailure{kCopyFailedMsg, kNoMsg2};
    if (presets)
        stagingFailure = source.stage(mattes->workFolder(), presets->workFolder(), conversation);
    const bool copied = !stagingFailure;
    // Undoing the staging: what was set aside goes back into the host folders (the presets first,
    // as they were set aside last), and the work folders go with what the copies brought.
    const auto moveKeptEntriesBack = [&] {
        // What cannot be moved back is logged, and stays in its work folder.
        const bool presetsBack = presets->moveKeptEntriesBack();
        return mattes->moveKeptEntriesBack() && presetsBack;
    };
    const auto removeWorkFolders = [&] {
        removeWorkFolder(mattes);
        removeWorkFolder(presets);
    };
    // Originals that did not go back stay in the work folders, for the next start to put back.
    const auto undoStaging = [&] {
        if (moveKeptEntriesBack())
            removeWorkFolders();
    };
    const auto tellCancelled = [&] {
        conversation.tell(Outcome::Cancelled, QStringLiteral("取り込みをキャンセルしました"),
                          QStringLiteral("マスク・プリセットは元のままです"));
    };
    if (!copied) {
        removeWorkFolders();
        if (isCancelled(conversation))
            tellCancelled();
        else
            conversation.tell(Outcome::Failure, stagingFailure->msg, stagingFailure->msg2);
        return;
    }
    stopForTestsAt("import-copied");
    // Each copy lies in its work folder under its own name.
    const QString stagedMattes = platform::joinPath(mattes->workFolder(), kMattesFolderName);
    const QString stagedPresets = platform::joinPath(presets->workFolder(), kPresetsFolderName);

    if (check == CopyCheck::CompareWithSource) {
        const size_t differences = source.differencesFromStaged(stagedMattes, stagedPresets, conversation);
        if (differences > 0 && !isCancelled(conversation)) {
            removeWorkFolders();
            conversation.tell(Outcome::Failure, QStringLiteral("取り込むファイルが元と一致しません"),
                              QStringLiteral("違い: %1 件。マスク・プリセットは元のままです").arg(differences));
            return;
        }
    }
    if (isCancelled(conversation)) {
        removeWorkFolders();
        tellCancelled();
        return;
    }

    bool deleted = deleteFirst;
    if (deleteFirst && !(mattes->moveHostEntriesAside() && presets->moveHostEntriesAside())) {
        // All or nothing: a delete that did not finish is undone, and the import goes on without it.
        const bool keptEntriesBack = moveKeptEntriesBack();
        deleted = false;
        conversation.tell(Outcome::Failure, QStringLiteral("ファイル削除失敗"), kNoMsg2);
        if (!keptEntriesBack) {
            // Originals that did not go back are in the work folders, which would be removed at the
            // end: they stay as they are for the next start to put back, and nothing is switched.
            conversation.tell(Outcome::Failure, kCopyFailedMsg, kNoMsg2);
            return;
        }
    }

    if (!deleted) {
        // Without the delete step only non-folders replace non-folders; a folder and a non-folder of
        // one name fail the import before anything of the host changes.
        const std::optional<std::vector<std::string>> conflicts =
            kindConflicts(stagedMattes, stagedPresets, host);
        if (!conflicts || !conflicts->empty()) {
            removeWorkFolders();
            conversation.tell(Outcome::Failure, kCopyFailedMsg, conflicts ? kindConflictsText(*conflicts) : kNoMsg2);
            return;
        }
    }

    if (!passPointOfNoReturn(conversation)) {
        undoStaging();
        tellCancelled();
        return;
    }
    const QString journal = journalPath(host);
    if (const platform::Status written = writeJournal(journal, {{mattes->hostFolder(), mattes->workFolder()},
                                                                {presets->hostFolder(), presets->workFolder()}});
        !written) {
        platform::log(QStringLiteral("import: could not write the journal: %1").arg(written.message));
        undoStaging();
        conversation.tell(Outcome::Failure, kCopyFailedMsg, kNoMsg2);
        return;
    }
    stopForTestsAt("import-committed");

    // From here on the import is finished, now or at the next start, never undone.
    // After a delete step the host files that staged ones meet are deleted rather than replaced.
    const ImportStaging::HostFiles hostFiles =
        deleted ? ImportStaging::HostFiles::RemovedFirst : ImportStaging::HostFiles::ReplacedInOneStep;
    const platform::Status mattesIn = mattes->switchIn(hostFiles);
    const platform::Status presetsIn = presets->switchIn(hostFiles);
    if (!mattesIn || !presetsIn) {
        conversation.tell(Outcome::Failure, kCopyFailedMsg,
                          QStringLiteral("取り込めなかったファイルが「%1」「%2」に残っています。次回の起動時にもう一度取り込みます")
                              .arg(mattes->workFolder(), presets->workFolder()));
        return;
    }
    stopForTestsAt("import-switched");
    conversation.phaseChanged(Phase::Finishing);

    // The journal stays until the work folders are gone, so that the next start finishes the job.
    QStringList left;
    for (ImportStaging* staging : {&*mattes, &*presets}) {
        if (const platform::Status removed = staging->removeWorkFolder(); !removed) {
            platform::log(QStringLiteral("import: could not remove %1: %2").arg(staging->workFolder(), removed.message));
            left.append(staging->workFolder());
        }
    }
    if (!left.isEmpty()) {
        conversation.tell(Outcome::Success, QStringLiteral("取り込みに成功しました"),
                          QStringLiteral("作業用フォルダ「%1」が削除できませんでした。次回の起動時に削除します")
                              .arg(left.join(QStringLiteral("」「"))));
        return;
    }
    if (const platform::Status removed = removeJournal(journal); !removed)
        platform::log(QStringLiteral("import: could not remove the journal: %1").arg(removed.message));
    conversation.tell(Outcome::Success, QStringLiteral("取り込みに成功しました"), kNoMsg2);
}

bool liesInHostFolder(const QString& path, const HostFolders& host)
{
    return touchesHostFolder(path, host, Touching::InsideOnly);
}

bool refusedForLeftoversOfInterruptedRuns(const HostFolders& host, Conversation& conversation)
{
    return refusedForLeftovers(host, conversation);
}

size_t countDifferencesOfCopies(const QString& originalMattes, const QString& copiedMattes,
                                const QString& originalPresets, const QString& copiedPresets,
                                Conversation& conversation)
{
    return countDifferencesOfCopies({{originalMattes, copiedMattes}, {originalPresets, copiedPresets}}, conversation);
}

}  // namespace Transfer
