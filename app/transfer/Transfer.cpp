// The export and import steps, with their command lines and texts.
#include "Transfer.h"

#include "DifferenceLines.h"
#include "ImportPreview.h"
#include "ImportSource.h"
#include "ImportStaging.h"
#include "Journal.h"
#include "PartialExport.h"
#include "Recovery.h"
#include "RunGuard.h"
#include "TestHook.h"
#include "TreeComparison.h"

#include "texts/Texts.h"

#include "files/BrenvoPath.h"
#include "platform/system/Cancellation.h"
#include "platform/system/DirectoryWalk.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Log.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/ShellQuoting.h"
#include "platform/system/UniqueFolder.h"

#include <algorithm>
#include <optional>

namespace Transfer {

namespace {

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

Told copyFailed()
{
    return {Outcome::Failure, Texts::kCopyFailedMsg, Texts::kNoMsg2};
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

// Compares each copy with its original, all at once; the differences go to the log, their number
// comes back. A comparison that cannot be made counts as a difference.
size_t countDifferencesOfCopies(const std::vector<TreePair>& originalsAndCopies, Conversation& conversation)
{
    conversation.phaseChanged(Phase::Verifying);
    const std::vector<TreeComparison> comparisons = compareTreePairs(originalsAndCopies);
    size_t differences = 0;
    for (size_t index = 0; index < comparisons.size(); ++index) {
        const QString name = platform::lastPathComponent(originalsAndCopies[index].original);
        differences += logDifferences(comparisons[index], name);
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
    const platform::Result<QStringList> leftovers = leftoversOfInterruptedRuns(host);
    if (leftovers && leftovers->isEmpty())
        return false;
    conversation.tell(Outcome::Failure, Texts::kRecoveryFailedMsg,
                      Texts::leftBehindMsg2(leftovers ? *leftovers : QStringList{folderHoldingHostFolders(host)}));
    return true;
}

// The paths where a staged folder meets a host non-folder of the same name or the other way
// round, which a merge cannot take, Mattes first; a failure (and a log line) when the folders
// cannot be read.
platform::Result<std::vector<std::string>> kindConflicts(const QString& stagedMattes, const QString& stagedPresets,
                                                         const HostFolders& host)
{
    std::vector<std::string> all;
    const struct {
        const QString& staged;
        const QString& hostFolder;
        const QString& name;
    } pairs[] = {{stagedMattes, host.mattes, kMattesFolderName}, {stagedPresets, host.presets, kPresetsFolderName}};
    for (const auto& pair : pairs) {
        const platform::Result<std::vector<std::string>> found =
            kindConflictsBetween(pair.staged, pair.hostFolder, platform::toNativePath(pair.name).toStdString() + '/');
        if (!found) {
            platform::log(QStringLiteral("import: cannot compare the staged copy %1 with the host folder %2").arg(pair.staged, pair.hostFolder));
            return found.status();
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
    return Texts::kindConflictsMsg2(names, conflicts.size() > kConflictsShown ? conflicts.size() - kConflictsShown : 0);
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
        return StagingFailure{Texts::kCopyFailedMsg, Texts::kNoMsg2};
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

// The export's steps once the lock is held: the copies into a partial folder, the comparison, and
// the name it takes. The partial folder is gone by the time the end is told, unless it took its
// name.
Told exportSteps(const QString& destination, const HostFolders& host, Conversation& conversation, CopyCheck check)
{
    std::optional<QString> made;
    if (platform::createFolderWithParents(destination)) {
        removePartialExports(destination, kFolderExport);
        made = platform::createUniqueUsualFolder(partialExportPrefix(destination));
    }
    if (!made)
        return {Outcome::Failure, Texts::kCannotCreateOutputMsg, Texts::kCannotCreateOutputMsg2};
    PartialExport partial(*made, kFolderExport);
    conversation.copyStarting({host.mattes, host.presets}, {partial.path()});
    // The presets are copied only when the masks were.
    const bool copied = copyBoth({host.mattes, partial.path()}, {host.presets, partial.path()}, conversation);
    if (copied)
        stopForTestsAt("export-copied");
    const size_t differences =
        copied && check == CopyCheck::CompareWithSource
            ? countDifferencesOfCopies({{host.mattes, platform::joinPath(partial.path(), kMattesFolderName)},
                                        {host.presets, platform::joinPath(partial.path(), kPresetsFolderName)}},
                                       conversation)
            : 0;
    if (isCancelled(conversation) || (copied && differences == 0 && !passPointOfNoReturn(conversation)))
        return {Outcome::Cancelled, Texts::kExportCancelledMsg, Texts::kPartialFolderRemovedMsg2};
    if (differences > 0)
        return {Outcome::Failure, Texts::kExportedFilesDifferMsg, Texts::exportedFilesDifferMsg2(differences)};
    if (!copied)
        return copyFailed();
    const platform::Result<QString> exportFolder = partial.publish(destination);
    if (!exportFolder)
        return copyFailed();
    return {Outcome::Success, Texts::kExportSucceededMsg, Texts::exportedAsFolderMsg2(platform::lastPathComponent(*exportFolder))};
}

// An import's steps once the lock is held and the question answered, each in its turn: the
// staging, the comparison, the delete step, the check of kinds, the journal, the switch and the
// cleaning up. Until the journal is written, every way out undoes the staging (ImportWork), and
// that is done by the time the end is told.
class ImportSteps {
public:
    ImportSteps(ImportSource& source, const HostFolders& host, Conversation& conversation, CopyCheck check,
                DeleteStep deleteStep)
        : source_(source), host_(host), conversation_(conversation), check_(check), deleteStep_(deleteStep)
    {
    }

    Told run()
    {
        std::optional<ImportWork> begun = ImportWork::begin(host_.mattes, host_.presets);
        if (!begun)
            return stagingFailed(StagingFailure{Texts::kCopyFailedMsg, Texts::kNoMsg2});
        ImportWork& work = *begun;
        if (const std::optional<StagingFailure> failure =
                source_.stage(work.mattes().workFolder(), work.presets().workFolder(), conversation_))
            return stagingFailed(*failure);
        stopForTestsAt("import-copied");
        // Each copy lies in its work folder under its own name.
        stagedMattes_ = platform::joinPath(work.mattes().workFolder(), kMattesFolderName);
        stagedPresets_ = platform::joinPath(work.presets().workFolder(), kPresetsFolderName);

        if (std::optional<Told> differs = compareWithSource())
            return *differs;
        if (isCancelled(conversation_))
            return cancelled();
        if (deleteStep_ == DeleteStep::Taken && !moveHostEntriesAside(work))
            return copyFailed();
        if (deleteStep_ == DeleteStep::Skipped) {
            if (std::optional<Told> refused = refuseKindConflicts())
                return *refused;
        }
        if (!passPointOfNoReturn(conversation_))
            return cancelled();
        if (!writeJournalOf(work))
            return copyFailed();
        work.commit();
        stopForTestsAt("import-committed");
        return switchIn(work);
    }

private:
    Told cancelled() const
    {
        return {Outcome::Cancelled, Texts::kImportCancelledMsg, Texts::kHostDataAsBeforeMsg2};
    }

    Told stagingFailed(const StagingFailure& failure) const
    {
        return isCancelled(conversation_) ? cancelled() : Told{Outcome::Failure, failure.msg, failure.msg2};
    }

    // With CopyCheck::CompareWithSource: the failure when the staged copies differ from the source.
    std::optional<Told> compareWithSource()
    {
        if (check_ != CopyCheck::CompareWithSource)
            return std::nullopt;
        const size_t differences = source_.differencesFromStaged(stagedMattes_, stagedPresets_, conversation_);
        if (differences > 0 && !isCancelled(conversation_))
            return Told{Outcome::Failure, Texts::kImportedFilesDifferMsg, Texts::importedFilesDifferMsg2(differences)};
        return std::nullopt;
    }

    // The delete step, all or nothing: one that did not finish is undone and told, and the import
    // goes on without it (DeleteStep::Skipped from here on). False when the originals could not all
    // go back: they stay in the work folders for the next start to put back, and nothing is
    // switched.
    bool moveHostEntriesAside(ImportWork& work)
    {
        if (work.moveHostEntriesAside())
            return true;
        const bool keptEntriesBack = work.moveKeptEntriesBack();
        deleteStep_ = DeleteStep::Skipped;
        conversation_.tell(Outcome::Failure, Texts::kDeleteFailedMsg, Texts::kNoMsg2);
        if (!keptEntriesBack)
            work.leaveForRecovery();
        return keptEntriesBack;
    }

    // Without the delete step only non-folders replace non-folders; a folder and a non-folder of
    // one name fail the import before anything of the host changes.
    std::optional<Told> refuseKindConflicts() const
    {
        const platform::Result<std::vector<std::string>> conflicts = kindConflicts(stagedMattes_, stagedPresets_, host_);
        if (conflicts && conflicts->empty())
            return std::nullopt;
        return Told{Outcome::Failure, Texts::kCopyFailedMsg, conflicts ? kindConflictsText(*conflicts) : Texts::kNoMsg2};
    }

    bool writeJournalOf(ImportWork& work) const
    {
        const platform::Status written =
            writeJournal(journalPath(host_), {{work.mattes().hostFolder(), work.mattes().workFolder()},
                                              {work.presets().hostFolder(), work.presets().workFolder()}});
        if (!written)
            platform::log(QStringLiteral("import: could not write the journal: %1").arg(written.message));
        return written.ok();
    }

    // From the journal on the import is finished, now or at the next start, never undone. The
    // journal stays until the work folders are gone, so that the next start finishes the job.
    Told switchIn(ImportWork& work)
    {
        // After a delete step the host files that staged ones meet are deleted rather than replaced.
        const ImportStaging::HostFiles hostFiles = deleteStep_ == DeleteStep::Taken
                                                       ? ImportStaging::HostFiles::RemovedFirst
                                                       : ImportStaging::HostFiles::ReplacedInOneStep;
        const platform::Status mattesIn = work.mattes().switchIn(hostFiles);
        const platform::Status presetsIn = work.presets().switchIn(hostFiles);
        if (!mattesIn || !presetsIn)
            return {Outcome::Failure, Texts::kCopyFailedMsg,
                    Texts::notSwitchedMsg2(work.mattes().workFolder(), work.presets().workFolder())};
        stopForTestsAt("import-switched");
        conversation_.phaseChanged(Phase::Finishing);

        QStringList left;
        for (ImportStaging* staging : {&work.mattes(), &work.presets()}) {
            if (const platform::Status removed = staging->removeWorkFolder(); !removed) {
                platform::log(QStringLiteral("import: could not remove %1: %2").arg(staging->workFolder(), removed.message));
                left.append(staging->workFolder());
            }
        }
        if (!left.isEmpty())
            return {Outcome::Success, Texts::kImportSucceededMsg, Texts::workFoldersLeftMsg2(left)};
        if (const platform::Status removed = removeJournal(journalPath(host_)); !removed)
            platform::log(QStringLiteral("import: could not remove the journal: %1").arg(removed.message));
        return {Outcome::Success, Texts::kImportSucceededMsg, Texts::kNoMsg2};
    }

    ImportSource& source_;
    const HostFolders& host_;
    Conversation& conversation_;
    CopyCheck check_;
    DeleteStep deleteStep_;
    QString stagedMattes_;
    QString stagedPresets_;
};

}  // namespace

QString firstFreeExportFolder(const QString& destination)
{
    return firstFreeExportName(destination, QString());
}

QString copyCommandLine(const QString& folder, const QString& into)
{
    return QStringLiteral("exec cp -r -f -H -T %1 %2")
        .arg(platform::quoteForShell(folder),
             platform::quoteForShell(platform::joinPath(into, platform::lastPathComponent(folder))));
}

bool runCopy(const QString& commandLine)
{
    const platform::JudgedRun run = platform::runShell(commandLine, platform::SuccessRule::CleanExit);
    if (!run.status)
        platform::log(QStringLiteral("copy: could not run the shell: %1").arg(run.status.message));
    return run.succeeded;
}

bool copyFolderInto(const QString& folder, const QString& into)
{
    const QString name = platform::lastPathComponent(folder);
    platform::Result<QStringList> expected = platform::folderEntryNames(into);
    if (!expected || expected->contains(name)) {
        platform::log(QStringLiteral("copy: %1 cannot be read, or already holds %2").arg(into, name));
        return false;
    }
    if (!runCopy(copyCommandLine(folder, into)))
        return false;
    expected->append(name);
    platform::Result<QStringList> found = platform::folderEntryNames(into);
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
        conversation.tell(Outcome::Failure, Texts::kInsideHostMsg, Texts::kInsideHostMsg2);
        return;
    }
    const RunGuard guard(host, conversation);
    if (!guard.held() || refusedForLeftovers(host, conversation))
        return;
    tell(conversation, exportSteps(destination, host, conversation, check));
}

bool acceptImportFolder(const QString& source, Conversation& conversation)
{
    if (BrenvoPath::isFolderPath(platform::joinPath(source, kMattesFolderName)) &&
        BrenvoPath::isFolderPath(platform::joinPath(source, kPresetsFolderName)))
        return true;
    conversation.tell(Outcome::Failure, Texts::kNoImportDataMsg, Texts::kNoDataInFolderMsg2);
    return false;
}

void importFrom(const QString& source, const HostFolders& host, Conversation& conversation, CopyCheck check)
{
    if (!acceptImportFolder(source, conversation))
        return;
    const QString sourceMattes = platform::joinPath(source, kMattesFolderName);
    const QString sourcePresets = platform::joinPath(source, kPresetsFolderName);
    if (touchesHostFolder(source, host, Touching::InsideOnly) ||
        touchesHostFolder(sourceMattes, host, Touching::InsideOrHolding) ||
        touchesHostFolder(sourcePresets, host, Touching::InsideOrHolding)) {
        conversation.tell(Outcome::Failure, Texts::kInsideHostMsg, Texts::kInsideHostMsg2);
        return;
    }

    FolderSource folderSource(sourceMattes, sourcePresets);
    importWith(folderSource, host, conversation, check);
}

void importWith(ImportSource& source, const HostFolders& host, Conversation& conversation, CopyCheck check)
{
    const DeleteStep deleteStep = conversation.ask(Texts::kDeleteFirstQuestionMsg, Texts::kNoMsg2, Texts::kDeleteFirstButton,
                                                   Texts::kKeepButton)
                                      ? DeleteStep::Taken
                                      : DeleteStep::Skipped;
    const RunGuard guard(host, conversation);
    if (!guard.held() || refusedForLeftovers(host, conversation))
        return;
    tell(conversation, ImportSteps(source, host, conversation, check, deleteStep).run());
}

bool liesInHostFolder(const QString& path, const HostFolders& host)
{
    return touchesHostFolder(path, host, Touching::InsideOnly);
}

bool refusedForLeftoversOfInterruptedRuns(const HostFolders& host, Conversation& conversation)
{
    return refusedForLeftovers(host, conversation);
}

}  // namespace Transfer
