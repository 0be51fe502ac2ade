// The staging of one host folder during an import: the work folder, the entries kept aside, the
// switch, and the leftovers of runs that were interrupted.
#include "ImportStaging.h"

#include "TestHook.h"
#include "TreeRemoval.h"
#include "WorkPool.h"

#include "HeldFolder.h"
#include "platform/system/DirectoryWalk.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Log.h"
#include "platform/system/MoveItem.h"
#include "platform/system/Paths.h"
#include "platform/system/UniqueFolder.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

namespace Transfer {
namespace {

const QByteArray kKeptName = QByteArrayLiteral("kept");

bool isHiddenEntry(const QByteArray& name)
{
    return name.startsWith('.');
}

// The entries of a folder that was to be opened; the failure of either step.
platform::Result<std::vector<platform::HeldEntry>> entriesOf(const platform::Result<platform::HeldFolder>& folder)
{
    if (!folder)
        return folder.status();
    return folder->entries();
}

platform::Status unreadableItem(const QString& path)
{
    return platform::Status::failure(EIO, QStringLiteral("cannot tell what %1 is").arg(path));
}

// The folder that holds the real host folder, and the real folder's own name; nullopt when the
// host path does not resolve.
struct Beside {
    QString parent;
    QString name;
};

std::optional<Beside> besideRealFolder(const QString& hostFolder)
{
    const std::optional<QString> resolved = platform::resolvedPath(hostFolder);
    if (!resolved)
        return std::nullopt;
    return Beside{resolved->left(std::max<qsizetype>(resolved->lastIndexOf(u'/'), 1)),
                  platform::lastPathComponent(*resolved)};
}

QString workPrefix(const QString& name)
{
    return u'.' + name + QStringLiteral("-import-");
}

QString legacyPrefix(const QString& name)
{
    return u'.' + name + QStringLiteral("-kept-");
}

// The folders beside the real host folder whose names are the prefix and six more characters,
// as createUniqueFolder makes them; none for a missing host folder; fails when the host path
// cannot be resolved otherwise or the folder that holds it cannot be read.
platform::Result<QStringList> foldersBeside(const QString& hostFolder, QString (*prefixOf)(const QString&))
{
    const std::optional<Beside> beside = besideRealFolder(hostFolder);
    if (!beside) {
        // A host folder that has gone has no work folder beside it to find.
        if (platform::itemKind(hostFolder) == platform::ItemKind::Missing)
            return QStringList();
        return platform::Status::failure(EIO, QStringLiteral("cannot resolve the host folder %1").arg(hostFolder));
    }
    const QString prefix = prefixOf(beside->name);
    const platform::Result<QStringList> names = platform::folderEntryNames(beside->parent);
    if (!names)
        return names.status();
    QStringList found;
    for (const QString& name : *names) {
        const QString path = platform::joinPath(beside->parent, name);
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            continue;
        // One that cannot be looked at may be a work folder all the same: the caller finds out.
        const platform::ItemKind kind = platform::itemKindNoFollow(path);
        if (kind == platform::ItemKind::Folder || kind == platform::ItemKind::Unreadable)
            found.append(path);
    }
    return found;
}

}  // namespace

struct ImportStaging::SwitchRun {
    WorkPool pool;
    // kept/ and its numbering, which moveToKept takes its turn at.
    std::mutex keptMutex;
    // The first removal and the first move stop there for the tests, once each.
    std::atomic<bool> removedAny = false;
    std::atomic<bool> movedAny = false;
};

ImportStaging::ImportStaging(QString hostFolder, QString workFolder)
    : hostFolder_(std::move(hostFolder)), workFolder_(std::move(workFolder))
{
}

std::optional<ImportStaging> ImportStaging::create(const QString& hostFolder)
{
    const std::optional<Beside> beside = besideRealFolder(hostFolder);
    if (!beside) {
        platform::log(QStringLiteral("import: cannot resolve the host folder %1").arg(hostFolder));
        return std::nullopt;
    }
    const std::optional<QString> folder =
        platform::createUniqueFolder(platform::joinPath(beside->parent, workPrefix(beside->name)));
    if (!folder) {
        platform::log(QStringLiteral("import: cannot create a work folder beside %1").arg(hostFolder));
        return std::nullopt;
    }
    return ImportStaging(hostFolder, *folder);
}

QString ImportStaging::keptFolder() const
{
    return platform::joinPath(workFolder_, QString::fromLatin1(kKeptName));
}

std::optional<QSet<QByteArray>> ImportStaging::namesReplacedInOneStep() const
{
    const platform::Result<platform::HeldFolder> work = platform::HeldFolder::open(workFolder_);
    const platform::Result<std::vector<platform::HeldEntry>> workEntries = entriesOf(work);
    if (!workEntries)
        return std::nullopt;
    QSet<QByteArray> nonFolders;
    QSet<QByteArray> folders;
    for (const platform::HeldEntry& copy : *workEntries) {
        if (copy.name == kKeptName || !copy.isFolder)
            continue;
        const platform::Result<std::vector<platform::HeldEntry>> entries = entriesOf(work->openFolder(copy.name));
        if (!entries)
            return std::nullopt;
        for (const platform::HeldEntry& entry : *entries)
            (entry.isFolder ? folders : nonFolders).insert(entry.name);
    }
    return nonFolders - folders;
}

bool ImportStaging::moveHostEntriesAside()
{
    // A host folder that has gone has no entries to move; one that cannot be looked at fails the
    // delete, which would otherwise pass for done.
    const platform::ItemKind hostKind = platform::itemKind(hostFolder_);
    if (hostKind == platform::ItemKind::Missing)
        return true;
    if (hostKind != platform::ItemKind::Folder)
        return false;
    const platform::Result<platform::HeldFolder> host = platform::HeldFolder::open(hostFolder_);
    const platform::Result<std::vector<platform::HeldEntry>> entries = entriesOf(host);
    const std::optional<QSet<QByteArray>> replaced = namesReplacedInOneStep();
    if (!entries || !replaced)
        return false;
    // A host non-folder that a staged non-folder of its name will replace stays where it is: the
    // switch takes its place, and until the journal is written it is the original.
    std::vector<QByteArray> aside;
    for (const platform::HeldEntry& entry : *entries) {
        if (!isHiddenEntry(entry.name) && (entry.isFolder || !replaced->contains(entry.name)))
            aside.push_back(entry.name);
    }
    if (aside.empty())
        return true;
    if (!platform::createFolderWithParents(keptFolder()))
        return false;
    const platform::Result<platform::HeldFolder> kept = platform::HeldFolder::open(keptFolder());
    if (!kept)
        return false;
    for (const QByteArray& name : aside) {
        if (!platform::moveEntry(*host, name, *kept, name)) {
            // The failed delete is told to the user; only what cannot be put back is logged.
            [[maybe_unused]] const bool restored = moveKeptEntriesBack();
            return false;
        }
        if (&name == &aside.front())
            stopForTestsAt("import-kept-aside");
    }
    return true;
}

bool ImportStaging::moveKeptEntriesBack()
{
    if (platform::itemKindNoFollow(keptFolder()) == platform::ItemKind::Missing)
        return true;
    const platform::Result<platform::HeldFolder> kept = platform::HeldFolder::open(keptFolder());
    const platform::Result<std::vector<platform::HeldEntry>> entries = entriesOf(kept);
    if (!entries) {
        platform::log(QStringLiteral("import: cannot read %1 to put its entries back").arg(keptFolder()));
        return false;
    }
    const platform::Result<platform::HeldFolder> host = platform::HeldFolder::open(hostFolder_);
    qsizetype stayed = 0;
    for (const platform::HeldEntry& entry : *entries) {
        if (!host || !platform::moveEntry(*kept, entry.name, *host, entry.name))
            ++stayed;
    }
    if (stayed > 0) {
        platform::log(QStringLiteral("import: %1 entries could not be put back into %2; they are kept in %3")
                          .arg(QString::number(stayed), hostFolder_, keptFolder()));
        return false;
    }
    return platform::removeEmptyFolder(keptFolder()).ok();
}

platform::Status ImportStaging::switchIn(HostFiles hostFiles)
{
    const platform::Result<platform::HeldFolder> work = platform::HeldFolder::open(workFolder_);
    const platform::Result<std::vector<platform::HeldEntry>> entries = entriesOf(work);
    if (!entries)
        return entries.status();
    const platform::Result<platform::HeldFolder> host = platform::HeldFolder::open(hostFolder_);
    if (!host) {
        platform::log(QStringLiteral("import: could not move anything into %1: %2").arg(hostFolder_, host.status().message));
        return host.status();
    }
    SwitchRun run;
    run.movedAny = movedAny_;
    run.removedAny = removedAny_;
    platform::Status first = platform::Status::success();
    for (const platform::HeldEntry& copy : *entries) {
        // A copy that cannot be looked at is not skipped: the switch is not done until it is in.
        if (copy.kindUnknown) {
            if (first)
                first = unreadableItem(work->pathOf(copy.name));
            continue;
        }
        if (copy.name == kKeptName || !copy.isFolder)
            continue;
        const platform::Result<platform::HeldFolder> staged = work->openFolder(copy.name);
        platform::Status merged =
            staged ? mergeInto(*staged, *host, HiddenEntries::Skipped, hostFiles, run) : staged.status();
        if (!merged && first)
            first = std::move(merged);
    }
    movedAny_ = run.movedAny;
    removedAny_ = run.removedAny;
    return first;
}

platform::Status ImportStaging::mergeInto(const platform::HeldFolder& staged, const platform::HeldFolder& host,
                                          HiddenEntries hidden, HostFiles hostFiles, SwitchRun& run)
{
    const platform::Result<std::vector<platform::HeldEntry>> entries = staged.entries();
    if (!entries)
        return entries.status();
    // The files and links on the pool's threads, then the folders in order on this one, since
    // they recurse and share the pool in turn. Entries of different names never meet, so the
    // order changes nothing but which failure comes first: the first in the listing, as one pass
    // in order would report it.
    std::vector<size_t> nonFolders;
    std::vector<size_t> folders;
    for (size_t index = 0; index < entries->size(); ++index) {
        const platform::HeldEntry& entry = (*entries)[index];
        if (hidden == HiddenEntries::Skipped && isHiddenEntry(entry.name))
            continue;
        (entry.isFolder && !entry.kindUnknown ? folders : nonFolders).push_back(index);
    }
    FirstFailure first;
    run.pool.forEach(nonFolders.size(), [&](size_t item) {
        const size_t index = nonFolders[item];
        if (platform::Status moved = mergeEntry(staged, host, (*entries)[index], hostFiles, run); !moved)
            first.offer(index, std::move(moved));
    });
    for (const size_t index : folders) {
        if (platform::Status moved = mergeEntry(staged, host, (*entries)[index], hostFiles, run); !moved)
            first.offer(index, std::move(moved));
    }
    return first.take();
}

platform::Status ImportStaging::mergeEntry(const platform::HeldFolder& staged, const platform::HeldFolder& host,
                                           const platform::HeldEntry& entry, HostFiles hostFiles, SwitchRun& run)
{
    platform::Status moved;
    if (entry.kindUnknown) {
        moved = unreadableItem(staged.pathOf(entry.name));
    } else if (!entry.isFolder) {
        bool done = false;
        if (hostFiles == HostFiles::RemovedFirst) {
            const platform::Status removed = platform::removeNonFolderEntry(host, entry.name);
            if (removed && !run.removedAny.exchange(true))
                stopForTestsAt("import-host-file-removed");
            if (removed || removed.error == ENOENT) {
                moved = platform::moveEntry(staged, entry.name, host, entry.name);
                // A name taken again meanwhile is replaced as below.
                done = moved || moved.error != EEXIST;
            }
        }
        // One rename, whether the name is new to the host folder or a non-folder there is
        // replaced; only a host folder of the name needs more.
        if (!done)
            moved = platform::replaceEntry(staged, entry.name, host);
        if (!moved && moved.error == EISDIR) {
            moved = moveToKept(host.pathOf(entry.name), run);
            if (moved)
                moved = platform::moveEntry(staged, entry.name, host, entry.name);
        }
    } else {
        moved = platform::moveEntry(staged, entry.name, host, entry.name);
        if (!moved && moved.error == EEXIST) {
            const platform::ItemKind hostKind = host.kindOf(entry.name);
            // An item whose kind is unknown is neither merged nor replaced: taking a host
            // folder for a file would set it aside, and its entries that the source lacks with it.
            if (hostKind == platform::ItemKind::Unreadable) {
                moved = unreadableItem(host.pathOf(entry.name));
            } else if (hostKind == platform::ItemKind::Folder) {
                const platform::Result<platform::HeldFolder> stagedFolder = staged.openFolder(entry.name);
                const platform::Result<platform::HeldFolder> hostFolder = host.openFolder(entry.name);
                moved = !stagedFolder ? stagedFolder.status()
                        : !hostFolder ? hostFolder.status()
                                      : mergeInto(*stagedFolder, *hostFolder, HiddenEntries::Moved, hostFiles, run);
                if (moved)
                    moved = platform::removeEmptyEntry(staged, entry.name);
            } else {
                moved = moveToKept(host.pathOf(entry.name), run);
                if (moved)
                    moved = platform::moveEntry(staged, entry.name, host, entry.name);
            }
        }
    }
    if (!moved) {
        platform::log(QStringLiteral("import: could not move %1 into %2: %3")
                          .arg(staged.pathOf(entry.name), host.path(), moved.message));
        return moved;
    }
    if (!run.movedAny.exchange(true))
        stopForTestsAt("import-switching");
    return moved;
}

platform::Status ImportStaging::moveToKept(const QString& hostItem, SwitchRun& run)
{
    const std::lock_guard lock(run.keptMutex);
    if (platform::Status made = platform::createFolderWithParents(keptFolder()); !made)
        return made;
    // Numbered names, since items from different depths may share a name; a number taken by an
    // earlier, interrupted switch is skipped.
    while (true) {
        const QString to = platform::joinPath(keptFolder(), QString::number(++nextKeptNumber_));
        platform::Status moved = platform::moveItem(hostItem, to);
        if (moved || moved.error != EEXIST)
            return moved;
    }
}

platform::Status ImportStaging::removeWorkFolder()
{
    return removeTreeInParallel(workFolder_);
}

platform::Result<QStringList> ImportStaging::workFoldersBeside(const QString& hostFolder)
{
    return foldersBeside(hostFolder, workPrefix);
}

platform::Result<QStringList> ImportStaging::legacyKeptFoldersBeside(const QString& hostFolder)
{
    return foldersBeside(hostFolder, legacyPrefix);
}

bool ImportStaging::restoreLegacyKeptFolder(const QString& hostFolder, const QString& keptFolder)
{
    const platform::Result<QStringList> names = platform::folderEntryNames(keptFolder);
    if (!names)
        return false;
    bool all = true;
    for (const QString& name : *names) {
        const QString to = platform::joinPath(hostFolder, name);
        if (platform::itemKindNoFollow(to) != platform::ItemKind::Missing && !platform::removeTree(to)) {
            all = false;
            continue;
        }
        if (!platform::moveItem(platform::joinPath(keptFolder, name), to))
            all = false;
    }
    if (!all) {
        platform::log(QStringLiteral("recovery: some entries of %1 could not be put back into %2").arg(keptFolder, hostFolder));
        return false;
    }
    return platform::removeEmptyFolder(keptFolder).ok();
}

std::optional<ImportWork> ImportWork::begin(const QString& hostMattes, const QString& hostPresets)
{
    std::optional<ImportStaging> mattes = ImportStaging::create(hostMattes);
    if (!mattes)
        return std::nullopt;
    ImportWork work(std::move(*mattes));
    work.presets_ = ImportStaging::create(hostPresets);
    if (!work.presets_)
        return std::nullopt;  // the masks' work folder goes with work
    return work;
}

ImportWork::ImportWork(ImportWork&& other) noexcept
    : mattes_(std::move(other.mattes_)),
      presets_(std::move(other.presets_)),
      state_(std::exchange(other.state_, State::Committed)),
      movedAside_(other.movedAside_)
{
}

ImportWork::~ImportWork()
{
    if (state_ != State::Open)
        return;
    if (!movedAside_ || moveKeptEntriesBack())
        removeWorkFolders();
}

bool ImportWork::moveHostEntriesAside()
{
    movedAside_ = true;
    return mattes_->moveHostEntriesAside() && presets_->moveHostEntriesAside();
}

bool ImportWork::moveKeptEntriesBack()
{
    const bool presetsBack = presets_->moveKeptEntriesBack();
    return mattes_->moveKeptEntriesBack() && presetsBack;
}

void ImportWork::removeWorkFolders()
{
    for (std::optional<ImportStaging>* staging : {&mattes_, &presets_}) {
        if (!*staging)
            continue;
        if (const platform::Status removed = (*staging)->removeWorkFolder(); !removed)
            platform::log(QStringLiteral("import: could not remove %1: %2").arg((*staging)->workFolder(), removed.message));
    }
}

namespace {

// Fails when either folder cannot be listed.
platform::Result<void> collectKindConflicts(const platform::HeldFolder& staged, const platform::HeldFolder& host,
                                            const std::string& below, std::vector<std::string>& found)
{
    const platform::Result<std::vector<platform::HeldEntry>> stagedEntries = staged.entries();
    if (!stagedEntries)
        return stagedEntries.status();
    const platform::Result<std::vector<platform::HeldEntry>> hostEntries = host.entries();
    if (!hostEntries)
        return hostEntries.status();
    QHash<QByteArray, bool> hostIsFolder;
    hostIsFolder.reserve(qsizetype(hostEntries->size()));
    for (const platform::HeldEntry& entry : *hostEntries)
        hostIsFolder.insert(entry.name, entry.isFolder);
    for (const platform::HeldEntry& entry : *stagedEntries) {
        if (below.empty() && isHiddenEntry(entry.name))
            continue;
        const auto namesake = hostIsFolder.constFind(entry.name);
        if (namesake == hostIsFolder.cend())
            continue;
        const std::string path = below.empty() ? entry.name.toStdString() : below + '/' + entry.name.toStdString();
        if (entry.isFolder != *namesake) {
            found.push_back(path);
        } else if (entry.isFolder) {
            const platform::Result<platform::HeldFolder> stagedFolder = staged.openFolder(entry.name);
            const platform::Result<platform::HeldFolder> hostFolder = host.openFolder(entry.name);
            // A sub-folder that cannot be opened or read is not looked into.
            if (stagedFolder && hostFolder)
                (void)collectKindConflicts(*stagedFolder, *hostFolder, path, found);
        }
    }
    return {};
}

}  // namespace

platform::Result<std::vector<std::string>> kindConflictsBetween(const QString& staged, const QString& host,
                                                                const std::string& shownPrefix)
{
    const platform::Result<platform::HeldFolder> stagedFolder = platform::HeldFolder::open(staged);
    if (!stagedFolder)
        return stagedFolder.status();
    const platform::Result<platform::HeldFolder> hostFolder = platform::HeldFolder::open(host);
    if (!hostFolder)
        return hostFolder.status();
    std::vector<std::string> found;
    if (const platform::Result<void> collected = collectKindConflicts(*stagedFolder, *hostFolder, std::string(), found);
        !collected)
        return collected.status();
    std::sort(found.begin(), found.end());
    for (std::string& path : found)
        path.insert(0, shownPrefix);
    return found;
}

}  // namespace Transfer
