// ZIP unpacking: a checking pass over the headers, an unpacking pass into a staging folder with
// libarchive's disk writer (several threads, each with its own reader, where the entries allow),
// then the staged merge.
#include "platform/system/ZipExtraction.h"

#include "platform/system/DirectoryWalk.h"
#include "platform/system/FileSystem.h"
#include "platform/system/FolderMerge.h"
#include "platform/system/Paths.h"
#include "platform/system/Processors.h"
#include "platform/system/UniqueFolder.h"
#include "platform/system/Utf8ThreadLocale.h"
#include "platform/system/ZipArchiveReader.h"
#include "platform/system/ZipRecords.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <locale.h>
#include <sys/stat.h>

namespace platform BRENVO_EXPORT {
namespace {

struct WriterFree {
    void operator()(archive* writer) const { libarchiveFunctions().archive_write_free(writer); }
};
using Writer = std::unique_ptr<archive, WriterFree>;

Status failure(const QString& reason)
{
    return Status::failure(EINVAL, reason);
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The name's components with "/" and "\" both separators, "." and empty ones dropped.
QByteArrayList componentsOf(const QByteArray& name)
{
    QByteArrayList components;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i == name.size() || isSeparator(name[i])) {
            const QByteArray component = name.mid(start, i - start);
            if (!component.isEmpty() && component != ".")
                components.append(component);
            start = i + 1;
        }
    }
    return components;
}

bool isRooted(const QByteArray& name)
{
    const bool driveLetter = name.size() >= 2 && name[1] == ':' &&
                             ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return name.isEmpty() || isSeparator(name[0]) || driveLetter;
}

// The components of an entry name that stays inside the folder; nullopt for one that would not.
std::optional<QByteArrayList> insideComponents(const QByteArray& name)
{
    if (isRooted(name))
        return std::nullopt;
    QByteArrayList components = componentsOf(name);
    if (components.contains(".."))
        return std::nullopt;
    return components;
}

// Whether a link at linkComponents, pointing at target, stays inside. The target may climb with
// leading ".." components no higher than the folder, then only descend: a ".." after a name could
// climb out of a folder reached through another link.
bool linkStaysInside(const QByteArrayList& linkComponents, const QByteArray& target)
{
    if (isRooted(target))
        return false;
    qsizetype climb = 0;
    bool descending = false;
    for (const QByteArray& component : componentsOf(target)) {
        if (component != "..")
            descending = true;
        else if (descending)
            return false;
        else
            ++climb;
    }
    return climb <= linkComponents.size() - 1;
}

// What the checking pass found for one entry: where it goes below the staging folder, or nothing
// for one that names the folder itself ("./").
struct PlannedEntry {
    QByteArray relativePath;
    QByteArray hardlinkTarget;  // below the staging folder, for a hard link
    QByteArray symlinkTarget;   // as the link will hold it, "/" the separator, for a symbolic link
    mode_t kind = AE_IFREG;
    qint64 size = 0;  // the unpacked size the header states
    // What a thread that writes the file without libarchive's reader gives its writer.
    mode_t permissions = 0;
    std::optional<std::pair<time_t, long>> modified;
    std::optional<std::pair<time_t, long>> accessed;
};

// Where planEntries takes a name's stored bytes from when converting it fails.
enum class StoredNames {
    FromRecordWalk,  // the walk over the records (names.places)
    FromRawReader,   // a second reader that does not convert, read side by side
};

// Reads every header once, with names converted from code page 932. Where converting a name
// fails, its stored bytes are the name, taken as storedNames says. From the record walk,
// nameBytesMissing says whether the walk met the entries other than libarchive hands them over,
// so that the plan must be made again from the raw reader.
Status planEntries(const QByteArray& archivePath, const ZipNameCheck& names, StoredNames storedNames,
                   std::vector<PlannedEntry>& plan, bool& nameBytesMissing)
{
    Status status = Status::success();
    const ArchiveReader converted = openZip(archivePath, names.reading, "CP932", status);
    if (!converted)
        return status;
    const bool withRawReader = storedNames == StoredNames::FromRawReader;
    const ArchiveReader raw = withRawReader ? openZip(archivePath, names.reading, nullptr, status) : nullptr;
    if (withRawReader && !raw)
        return status;
    const ArchiveFunctions& libarchive = libarchiveFunctions();
    bool tookStoredBytes = false;
    nameBytesMissing = false;
    for (;;) {
        archive_entry* entry = nullptr;
        archive_entry* rawEntry = nullptr;
        const int result = libarchive.archive_read_next_header(converted.get(), &entry);
        if (result == ARCHIVE_EOF) {
            nameBytesMissing = tookStoredBytes && plan.size() != names.places.size();
            return Status::success();
        }
        if (result < ARCHIVE_WARN)
            return archiveFailure(converted.get(), "damaged archive");
        if (raw && libarchive.archive_read_next_header(raw.get(), &rawEntry) < ARCHIVE_WARN)
            return archiveFailure(raw.get(), "damaged archive");
        QByteArray name;
        if (result != ARCHIVE_WARN) {
            name = libarchive.archive_entry_pathname(entry);
        } else if (raw) {
            name = libarchive.archive_entry_pathname(rawEntry);
        } else if (plan.size() < names.places.size()) {
            name = names.places[plan.size()].storedName;
            tookStoredBytes = true;
        } else {
            nameBytesMissing = true;
            return Status::success();
        }
        const QString shownName = fromNativePath(name);
        if (libarchive.archive_entry_is_encrypted(entry))
            return failure(QStringLiteral("encrypted entry %1, which cannot be unpacked").arg(shownName));
        const std::optional<QByteArrayList> components = insideComponents(name);
        if (!components)
            return failure(QStringLiteral("entry %1 would land outside the folder").arg(shownName));
        PlannedEntry planned;
        planned.relativePath = components->join('/');
        const char* hardlink = libarchive.archive_entry_hardlink(entry);
        const mode_t kind = libarchive.archive_entry_filetype(entry);
        if (hardlink != nullptr) {
            const std::optional<QByteArrayList> target = insideComponents(hardlink);
            if (!target || target->isEmpty())
                return failure(QStringLiteral("hard link %1 points outside the folder").arg(shownName));
            planned.hardlinkTarget = target->join('/');
        } else if (kind == AE_IFLNK) {
            const char* target = libarchive.archive_entry_symlink(entry);
            if (target == nullptr || !linkStaysInside(*components, target))
                return failure(QStringLiteral("symbolic link %1 points outside the folder").arg(shownName));
            planned.symlinkTarget = componentsOf(target).join('/');
        } else if (kind != AE_IFREG && kind != AE_IFDIR) {
            return failure(QStringLiteral("entry %1 is neither a file, a folder nor a link").arg(shownName));
        }
        if (planned.relativePath.isEmpty() && kind != AE_IFDIR)
            return failure(QStringLiteral("entry %1 has no name").arg(shownName));
        planned.kind = kind;
        planned.size = libarchive.archive_entry_size_is_set(entry)
                           ? std::max<qint64>(libarchive.archive_entry_size(entry), 0)
                           : -1;
        planned.permissions = libarchive.archive_entry_perm(entry) & 0777;
        if (libarchive.archive_entry_mtime_is_set(entry))
            planned.modified =
                std::pair(libarchive.archive_entry_mtime(entry), libarchive.archive_entry_mtime_nsec(entry));
        if (libarchive.archive_entry_atime_is_set(entry))
            planned.accessed =
                std::pair(libarchive.archive_entry_atime(entry), libarchive.archive_entry_atime_nsec(entry));
        plan.push_back(std::move(planned));
    }
}

// Set by the first of several unpacking threads that fails, so that the others stop early.
using StopFlag = std::atomic<bool>;

bool stopped(const StopFlag* stop)
{
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

Status copyData(archive* reader, archive* writer, const StopFlag* stop)
{
    const ArchiveFunctions& libarchive = libarchiveFunctions();
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int read = libarchive.archive_read_data_block(reader, &block, &size, &offset);
        if (read == ARCHIVE_EOF)
            return Status::success();
        if (read != ARCHIVE_OK)
            return archiveFailure(reader, "damaged entry");
        if (libarchive.archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            return archiveFailure(writer, "cannot write");
        if (stopped(stop))
            return Status::success();
    }
}

Writer openDiskWriter(Status& status)
{
    const Result<const ArchiveFunctions*> opened = openLibarchive();
    if (!opened) {
        status = opened.status();
        return nullptr;
    }
    const ArchiveFunctions* const libarchive = *opened;
    Writer writer(libarchive->archive_write_disk_new());
    if (!writer) {
        status = Status::failure(ENOMEM, QStringLiteral("cannot set up the archive writer"));
        return nullptr;
    }
    // No ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS: the names handed over are absolute paths into the
    // staging folder, built from names already checked to stay inside.
    libarchive->archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                                 ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                                 ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    return writer;
}

// Which entries one pass over the archive writes.
enum class EntryKinds { All, FoldersAndLinks, Files };

bool isOfKinds(const PlannedEntry& planned, EntryKinds kinds)
{
    switch (kinds) {
    case EntryKinds::All:
        return true;
    case EntryKinds::FoldersAndLinks:
        return planned.kind != AE_IFREG || !planned.hardlinkTarget.isEmpty();
    case EntryKinds::Files:
        return planned.kind == AE_IFREG && planned.hardlinkTarget.isEmpty();
    }
    return false;
}

// Reads the headers up to the entry at end and writes those from begin on that are of kinds
// below stagingFolder, which has no links in its path, so libarchive's check against writing
// through links covers the whole path. The reader is one opened as the plan's was, so its
// entries come in the plan's order.
Status writeEntries(archive* reader, archive* writer, const std::vector<PlannedEntry>& plan, size_t begin, size_t end,
                    EntryKinds kinds, const QByteArray& stagingFolder, const StopFlag* stop = nullptr)
{
    const ArchiveFunctions& libarchive = libarchiveFunctions();
    for (size_t index = 0; index < end && !stopped(stop); ++index) {
        archive_entry* entry = nullptr;
        if (libarchive.archive_read_next_header(reader, &entry) < ARCHIVE_WARN)
            return archiveFailure(reader, "damaged archive");
        const PlannedEntry& planned = plan[index];
        if (index < begin || planned.relativePath.isEmpty() || !isOfKinds(planned, kinds))
            continue;
        libarchive.archive_entry_copy_pathname(entry, (stagingFolder + '/' + planned.relativePath).constData());
        if (!planned.hardlinkTarget.isEmpty())
            libarchive.archive_entry_copy_hardlink(entry, (stagingFolder + '/' + planned.hardlinkTarget).constData());
        // The raw reader's target would keep code page 932 bytes and "\" separators.
        if (!planned.symlinkTarget.isEmpty())
            libarchive.archive_entry_copy_symlink(entry, planned.symlinkTarget.constData());
        libarchive.archive_entry_set_perm(entry, libarchive.archive_entry_perm(entry) & 0777);
        if (libarchive.archive_write_header(writer, entry) < ARCHIVE_WARN)
            return archiveFailure(writer, "cannot unpack");
        if (libarchive.archive_entry_filetype(entry) == AE_IFREG && planned.hardlinkTarget.isEmpty()) {
            if (Status copied = copyData(reader, writer, stop); !copied)
                return copied;
        }
        if (libarchive.archive_write_finish_entry(writer) < ARCHIVE_WARN)
            return archiveFailure(writer, "cannot unpack");
    }
    return Status::success();
}

// Folders get their times and permissions when their writer closes, once nothing more goes
// into them.
Status closeWriter(archive* writer)
{
    if (libarchiveFunctions().archive_write_close(writer) < ARCHIVE_WARN)
        return archiveFailure(writer, "cannot unpack");
    return Status::success();
}

// Writes every planned entry below stagingFolder in one pass, in the archive's order.
Status unpackInto(const QByteArray& archivePath, ZipReading reading, const std::vector<PlannedEntry>& plan,
                  const QByteArray& stagingFolder)
{
    Status status = Status::success();
    const ArchiveReader reader = openZip(archivePath, reading, nullptr, status);
    if (!reader)
        return status;
    const Writer writer = openDiskWriter(status);
    if (!writer)
        return status;
    if (Status written = writeEntries(reader.get(), writer.get(), plan, 0, plan.size(), EntryKinds::All, stagingFolder);
        !written)
        return written;
    return closeWriter(writer.get());
}

// What a file costs to unpack beyond its bytes (making it, its times and permissions), in bytes
// of data, for sharing the files out evenly.
constexpr qint64 perFileCost = 32 * 1024;
// Below this much work a share is not worth a thread and a reader of its own.
constexpr qint64 smallestShare = 512 * 1024;
constexpr size_t mostThreads = 8;

bool isPlainFile(const PlannedEntry& planned)
{
    return isOfKinds(planned, EntryKinds::Files) && !planned.relativePath.isEmpty();
}

// How many threads unpack the files of the plan: one where the order of the entries matters.
// It does when an entry's name comes twice (the later one replaces the earlier), when an entry
// lies below a name that is not a folder (written through a link, or refused), and when a hard
// link needs its target laid down before it. One too when the threads could not find the files'
// data by themselves: an archive read header by header, entries that libarchive handed over
// other than the central directory lists them, or compressed other than by deflating.
size_t threadsFor(const std::vector<PlannedEntry>& plan, const ZipNameCheck& names)
{
    if (names.reading != ZipReading::CentralDirectory || names.places.size() != plan.size())
        return 1;
    for (size_t index = 0; index < plan.size(); ++index) {
        const ZipEntryPlace& place = names.places[index];
        if (isPlainFile(plan[index]) && (plan[index].size != place.size || (place.method != 0 && place.method != 8)))
            return 1;
    }
    qint64 work = 0;
    size_t files = 0;
    QHash<QByteArray, mode_t> kinds;
    kinds.reserve(static_cast<qsizetype>(plan.size()));
    for (const PlannedEntry& planned : plan) {
        if (!planned.hardlinkTarget.isEmpty())
            return 1;
        if (planned.relativePath.isEmpty())
            continue;
        const auto known = kinds.constFind(planned.relativePath);
        if (known != kinds.cend() && (*known != AE_IFDIR || planned.kind != AE_IFDIR))
            return 1;
        kinds.insert(planned.relativePath, planned.kind);
        if (isPlainFile(planned)) {
            ++files;
            work += planned.size + perFileCost;
        }
    }
    for (const PlannedEntry& planned : plan) {
        for (qsizetype slash = planned.relativePath.indexOf('/'); slash >= 0;
             slash = planned.relativePath.indexOf('/', slash + 1)) {
            const auto above = kinds.constFind(planned.relativePath.left(slash));
            if (above != kinds.cend() && *above != AE_IFDIR)
                return 1;
        }
    }
    const size_t cores = threadsWorthStarting(mostThreads);
    return std::min({cores, files, static_cast<size_t>(std::max<qint64>(work / smallestShare, 1))});
}

// Where each thread's share of the plan begins, and at the end the plan's size: runs of entries
// in the archive's order of about equal work, so that each reader moves forward through the file.
std::vector<size_t> sharesOf(const std::vector<PlannedEntry>& plan, size_t threads)
{
    qint64 total = 0;
    for (const PlannedEntry& planned : plan) {
        if (isPlainFile(planned))
            total += planned.size + perFileCost;
    }
    std::vector<size_t> bounds{0};
    qint64 done = 0;
    for (size_t index = 0; index < plan.size() && bounds.size() < threads; ++index) {
        if (isPlainFile(plan[index]))
            done += plan[index].size + perFileCost;
        if (done >= total / static_cast<qint64>(threads) * static_cast<qint64>(bounds.size()))
            bounds.push_back(index + 1);
    }
    while (bounds.size() <= threads)
        bounds.push_back(plan.size());
    bounds.back() = plan.size();
    return bounds;
}

// Makes every folder that holds an entry, so that the threads writing files into them never
// make one at the same time.
Status makeHoldingFolders(const std::vector<PlannedEntry>& plan, const QByteArray& stagingFolder)
{
    QSet<QByteArray> made;
    for (const PlannedEntry& planned : plan) {
        const QByteArray& path = planned.relativePath;
        for (qsizetype slash = path.indexOf('/'); slash >= 0; slash = path.indexOf('/', slash + 1)) {
            const QByteArray folder = path.left(slash);
            if (made.contains(folder))
                continue;
            const QByteArray full = stagingFolder + '/' + folder;
            if (::mkdir(full.constData(), 0777) != 0) {
                const int error = errno;
                struct stat status {};
                if (error != EEXIST || ::lstat(full.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
                    return Status::failure(error == EEXIST ? ENOTDIR : error,
                                           QStringLiteral("cannot unpack: cannot make ") + fromNativePath(folder));
            }
            made.insert(folder);
        }
    }
    return Status::success();
}

// One thread's share: the plain files from begin to end, read straight from the archive, each
// laid down by writer, the thread's own.
Status unpackShare(const QByteArray& archivePath, const std::vector<PlannedEntry>& plan,
                   const std::vector<ZipEntryPlace>& places, size_t begin, size_t end, const QByteArray& stagingFolder,
                   const Writer& writer, const StopFlag& stop)
{
    ZipDataReader data(archivePath);
    if (!data.isOpen())
        return Status::failure(errno, QStringLiteral("cannot read the archive"));
    const ArchiveFunctions& libarchive = libarchiveFunctions();
    const std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(libarchive.archive_entry_new(),
                                                                         libarchive.archive_entry_free);
    if (!entry)
        return Status::failure(ENOMEM, QStringLiteral("cannot set up the archive writer"));
    for (size_t index = begin; index < end && !stopped(&stop); ++index) {
        const PlannedEntry& planned = plan[index];
        if (!isPlainFile(planned))
            continue;
        libarchive.archive_entry_clear(entry.get());
        libarchive.archive_entry_copy_pathname(entry.get(), (stagingFolder + '/' + planned.relativePath).constData());
        libarchive.archive_entry_set_filetype(entry.get(), AE_IFREG);
        libarchive.archive_entry_set_perm(entry.get(), planned.permissions);
        libarchive.archive_entry_set_size(entry.get(), planned.size);
        if (planned.modified)
            libarchive.archive_entry_set_mtime(entry.get(), planned.modified->first, planned.modified->second);
        if (planned.accessed)
            libarchive.archive_entry_set_atime(entry.get(), planned.accessed->first, planned.accessed->second);
        if (libarchive.archive_write_header(writer.get(), entry.get()) < ARCHIVE_WARN)
            return archiveFailure(writer.get(), "cannot unpack");
        const Status unpacked = data.unpack(places[index], [&](const char* bytes, size_t count) {
            if (libarchive.archive_write_data(writer.get(), bytes, count) < 0)
                return archiveFailure(writer.get(), "cannot write");
            return stopped(&stop) ? Status::failure(ECANCELED, QStringLiteral("stopped")) : Status::success();
        });
        if (!unpacked) {
            if (stopped(&stop))
                return Status::success();
            Status named = unpacked;
            named.message += QStringLiteral(" (entry %1)").arg(fromNativePath(planned.relativePath));
            return named;
        }
        if (libarchive.archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            return archiveFailure(writer.get(), "cannot unpack");
    }
    return closeWriter(writer.get());
}

// Writes every planned entry below stagingFolder with several threads. First, in the archive's
// order through libarchive, the folders and links, as the one pass would lay them down (a folder
// that already exists keeps its own time and permissions), and before any file, none of whose
// names passes through a link (threadsFor). Then the folders that hold files and are not entries,
// and the files, each thread reading its own run of them. The folders' times and permissions come
// last. When one thread fails the others stop, and the first failure in the archive's order is
// the result.
Status unpackInParallel(const QByteArray& archivePath, const std::vector<PlannedEntry>& plan,
                        const std::vector<ZipEntryPlace>& places, size_t threads, const QByteArray& stagingFolder)
{
    Status status = Status::success();
    const Writer writer = openDiskWriter(status);
    if (!writer)
        return status;
    if (std::any_of(plan.begin(), plan.end(), [](const PlannedEntry& planned) {
            return !planned.relativePath.isEmpty() && isOfKinds(planned, EntryKinds::FoldersAndLinks);
        })) {
        const ArchiveReader reader = openZip(archivePath, ZipReading::CentralDirectory, nullptr, status);
        if (!reader)
            return status;
        if (Status written = writeEntries(reader.get(), writer.get(), plan, 0, plan.size(), EntryKinds::FoldersAndLinks,
                                          stagingFolder);
            !written)
            return written;
    }
    if (Status made = makeHoldingFolders(plan, stagingFolder); !made)
        return made;

    // Each writer is made here, one after the other: making one sets the process's umask to 0
    // and back to read it, and two made at once could leave it 0.
    std::vector<Writer> writers;
    for (size_t share = 0; share < threads; ++share) {
        writers.push_back(openDiskWriter(status));
        if (!writers.back())
            return status;
    }
    const std::vector<size_t> bounds = sharesOf(plan, threads);
    std::vector<Status> results(threads, Status::success());
    StopFlag stop{false};
    std::vector<std::thread> workers;
    workers.reserve(threads);
    Status started = Status::success();
    try {
        for (size_t share = 0; share < threads; ++share) {
            workers.emplace_back([&, share] {
                results[share] =
                    unpackShare(archivePath, plan, places, bounds[share], bounds[share + 1], stagingFolder,
                                writers[share], stop);
                if (!results[share])
                    stop.store(true, std::memory_order_relaxed);
            });
        }
    } catch (const std::system_error& error) {
        stop.store(true, std::memory_order_relaxed);
        started = Status::failure(error.code().value(), QStringLiteral("cannot start a thread to unpack with"));
    }
    for (std::thread& worker : workers)
        worker.join();
    for (Status& result : results) {
        if (!result)
            return result;
    }
    if (!started)
        return started;
    return closeWriter(writer.get());
}

}  // namespace

Status unpackZipArchive(const QString& archivePath, const QString& destination)
{
    if (!isUsablePath(archivePath) || !isUsablePath(destination))
        return failure(QStringLiteral("no usable path"));
    // The staging folder's path must hold no link for the check against writing through links.
    const std::optional<QString> folder = resolvedPath(destination);
    if (!folder || itemKind(*folder) != ItemKind::Folder)
        return failure(QStringLiteral("the destination is not a folder"));
    const Utf8ThreadLocale utf8;
    const QByteArray archiveBytes = toNativePath(archivePath);
    // libarchive cuts a name short at a NUL byte, so the stored names are checked first.
    const ZipNameCheck names = checkZipEntryNames(archiveBytes);
    if (!names.status)
        return names.status;
    std::vector<PlannedEntry> plan;
    bool nameBytesMissing = false;
    if (Status planned = planEntries(archiveBytes, names, StoredNames::FromRecordWalk, plan, nameBytesMissing); !planned)
        return planned;
    if (nameBytesMissing) {
        plan.clear();
        if (Status planned = planEntries(archiveBytes, names, StoredNames::FromRawReader, plan, nameBytesMissing); !planned)
            return planned;
    }

    const size_t threads = threadsFor(plan, names);

    const std::optional<QString> staging = createUniqueFolder(joinPath(*folder, QStringLiteral(".unzip-")));
    if (!staging)
        return failure(QStringLiteral("cannot make a staging folder in the destination"));
    const QString content = joinPath(*staging, QStringLiteral("content"));
    const QString aside = joinPath(*staging, QStringLiteral("replaced"));
    Status result = createFolderWithParents(content);
    if (result)
        result = createFolderWithParents(aside);
    if (result)
        result = threads > 1 ? unpackInParallel(archiveBytes, plan, names.places, threads, toNativePath(content))
                             : unpackInto(archiveBytes, names.reading, plan, toNativePath(content));
    if (result)
        result = mergeFolderInto(content, *folder, aside);
    // A failed merge moves every replaced item back out of the aside folder; one it could not move
    // back is the user's only copy, so the staging folder is kept rather than deleted with it.
    if (!result && itemKindNoFollow(aside) == ItemKind::Folder) {
        const Result<QStringList> notMovedBack = folderEntryNames(aside);
        if (!notMovedBack || !notMovedBack->isEmpty()) {
            result.message += QStringLiteral("; replaced items that could not be put back are kept in ") + aside;
            return result;
        }
    }
    (void)removeTree(*staging);
    return result;
}

}  // namespace platform
