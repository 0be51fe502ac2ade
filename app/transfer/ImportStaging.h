// One host folder's side of an import: a hidden work folder beside it that the copy lands in,
// the host entries held aside there, and the switch that moves the staged entries in.
#pragma once

#include "platform/system/Result.h"
#include "platform/system/Status.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace platform {
class HeldFolder;
struct HeldEntry;
}

namespace Transfer {

// The work folder is ".<name>-import-XXXXXX" beside the folder that the host path resolves to
// (beside the folder a link leads to), so it lies on the host folder's file system and every move
// between the two is a rename. It holds:
//   <name of the copied folder>/  what the copy brought, hidden entries included
//   kept/                         host entries moved out of the way (moveHostEntriesAside, switchIn)
// Nothing in the host folder changes before switchIn; hidden host entries never change at all.
class ImportStaging {
public:
    // What the switch does with a host file or link that a staged file or link of its name meets.
    enum class HostFiles { ReplacedInOneStep, RemovedFirst };

    // Makes a new work folder beside hostFolder; nullopt (and a log line) when it cannot.
    [[nodiscard]] static std::optional<ImportStaging> create(const QString& hostFolder);

    // Takes over the work folder an earlier run left beside hostFolder.
    ImportStaging(QString hostFolder, QString workFolder);

    [[nodiscard]] const QString& hostFolder() const { return hostFolder_; }
    [[nodiscard]] const QString& workFolder() const { return workFolder_; }

    // Moves the host entries whose names do not begin with "." (what the shell's "*" matches) into
    // kept/, all but the non-folders that a staged non-folder of the same name replaces: those stay
    // for switchIn to replace in one rename each. On failure moves back what it moved and returns
    // false.
    [[nodiscard]] bool moveHostEntriesAside();

    // Moves every entry of kept/ back into the host folder; one whose name the host folder has
    // meanwhile taken stays, and the log line names it. False when anything stays.
    [[nodiscard]] bool moveKeptEntriesBack();

    // Moves the visible entries of the copied folder into the host folder, one rename each, on
    // descriptors of the folders held open. A name the host folder lacks is renamed in; a folder
    // that meets a folder is merged into it, entry by entry at every depth, hidden entries
    // included; a file or link replaces a host file or link by one rename (never written through
    // a link, never cut short in place); where a folder and a non-folder meet, the host item
    // moves into kept/ first. With HostFiles::RemovedFirst (a delete-first import, whose journal
    // is written) a host file or link that a staged one meets is deleted and the staged one
    // renamed into the free name instead: the name is briefly missing, and the file system is
    // spared the write-back of the new file that replacing it by rename sets off (ext4's
    // auto_da_alloc). Moves already made are not made again, so an interrupted switch can be run
    // again, in either way, to finish it. Goes on past a failed move and reports the first one
    // in the order the folders list their entries. The files and links of a large folder are
    // moved by several threads at once (WorkPool), its folders one after another.
    [[nodiscard]] platform::Status switchIn(HostFiles hostFiles = HostFiles::ReplacedInOneStep);

    // Removes the work folder and everything in it, with several threads (removeTreeInParallel).
    [[nodiscard]] platform::Status removeWorkFolder();

    // The work folders of import runs beside hostFolder (none when it is missing); fails when that
    // cannot be told (the host path does not resolve, or the folder beside it cannot be read).
    [[nodiscard]] static platform::Result<QStringList> workFoldersBeside(const QString& hostFolder);

    // The folders in which the earlier version kept host entries aside (".<name>-kept-XXXXXX");
    // fails as above.
    [[nodiscard]] static platform::Result<QStringList> legacyKeptFoldersBeside(const QString& hostFolder);

    // Puts back the entries an earlier version kept aside in keptFolder: each one replaces the host
    // entry of its name (which can only have come from the interrupted copy, since the original
    // of that name is the kept one); then the empty folder is removed. False when anything stays.
    [[nodiscard]] static bool restoreLegacyKeptFolder(const QString& hostFolder, const QString& keptFolder);

private:
    // Whether a merge moves the entries whose names begin with "." too: not at the top of a host
    // folder, as the shell's "*" would not, and at every depth below it.
    enum class HiddenEntries { Skipped, Moved };
    // What the threads of one switch share: the pool, the numbering of kept/, the test stops.
    struct SwitchRun;

    [[nodiscard]] QString keptFolder() const;
    // The names of the non-folders at the top of the staged copies (and of no staged folder);
    // nullopt when the copies cannot be read.
    [[nodiscard]] std::optional<QSet<QByteArray>> namesReplacedInOneStep() const;
    [[nodiscard]] platform::Status mergeInto(const platform::HeldFolder& staged, const platform::HeldFolder& host,
                                             HiddenEntries hidden, HostFiles hostFiles, SwitchRun& run);
    // Moves the one entry of staged into host as mergeInto does, logging a failure; called from
    // several threads at once for the non-folders of a folder.
    [[nodiscard]] platform::Status mergeEntry(const platform::HeldFolder& staged, const platform::HeldFolder& host,
                                              const platform::HeldEntry& entry, HostFiles hostFiles, SwitchRun& run);
    [[nodiscard]] platform::Status moveToKept(const QString& hostItem, SwitchRun& run);

    QString hostFolder_;
    QString workFolder_;
    int nextKeptNumber_ = 0;
    bool movedAny_ = false;
    bool removedAny_ = false;
};

// Both host folders' stagings of one import as one step that undoes itself: unless commit() was
// called, going away puts back what was moved aside (the presets first, as they were moved aside
// last) and then removes both work folders with what the copies brought. Originals that cannot
// be put back keep their work folder, for the next start to put back.
class ImportWork {
public:
    // Makes a work folder beside each host folder; nullopt (and a log line) when either cannot be
    // made, with nothing left behind.
    [[nodiscard]] static std::optional<ImportWork> begin(const QString& hostMattes, const QString& hostPresets);

    ImportWork(ImportWork&& other) noexcept;
    ImportWork& operator=(ImportWork&&) = delete;
    ImportWork(const ImportWork&) = delete;
    ImportWork& operator=(const ImportWork&) = delete;
    ~ImportWork();

    [[nodiscard]] ImportStaging& mattes() { return *mattes_; }
    [[nodiscard]] ImportStaging& presets() { return *presets_; }

    // The delete step: moves the visible host entries of both folders aside (moveHostEntriesAside),
    // the masks first. False when either fails; what was moved is then to be put back.
    [[nodiscard]] bool moveHostEntriesAside();

    // Puts back what was moved aside, the presets first; what cannot go back is logged and stays.
    // False when anything stays.
    [[nodiscard]] bool moveKeptEntriesBack();

    // The journal names the work folders: from here on the import is finished, now or at the next
    // start, and never undone.
    void commit() { state_ = State::Committed; }

    // Originals that did not go back are in the work folders: they stay as they are, for the next
    // start to put back.
    void leaveForRecovery() { state_ = State::LeftForRecovery; }

private:
    enum class State { Open, Committed, LeftForRecovery };

    explicit ImportWork(ImportStaging mattes) : mattes_(std::move(mattes)) {}
    void removeWorkFolders();

    std::optional<ImportStaging> mattes_;
    std::optional<ImportStaging> presets_;
    State state_ = State::Open;
    bool movedAside_ = false;
};

// The paths where a folder of staged meets a non-folder of the same name in host (a file, a link
// even to a folder, anything else) or the other way round, at every depth where folders merge,
// which a merge cannot take: shownPrefix + the path below staged ("Mattes/Portrait/p"), in byte
// order. Entries at the top whose names begin with "." never meet; what lies below a conflicting
// folder is not looked at, nor is a sub-folder that cannot be opened. One listing a folder, the
// kinds as the listings give them. Fails when staged or host itself cannot be read.
[[nodiscard]] platform::Result<std::vector<std::string>> kindConflictsBetween(const QString& staged, const QString& host,
                                                                              const std::string& shownPrefix);

}  // namespace Transfer
