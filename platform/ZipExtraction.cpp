// ZIP unpacking: a checking pass over the headers, an unpacking pass into a staging folder with
// libarchive's disk writer, then the staged merge.
#include "platform/ZipExtraction.h"

#include "platform/DirectoryWalk.h"
#include "platform/FileSystem.h"
#include "platform/FolderMerge.h"
#include "platform/Paths.h"
#include "platform/UniqueFolder.h"
#include "platform/ZipRecords.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include <locale.h>

namespace platform {
namespace {

struct ReaderFree {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
struct WriterFree {
    void operator()(archive* writer) const { archive_write_free(writer); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;
using Writer = std::unique_ptr<archive, WriterFree>;

// libarchive converts entry names into the thread's locale character set; a UTF-8 one keeps
// UTF-8 names intact whatever locale the program runs in, and lets code page 932 convert to it.
class Utf8ThreadLocale {
public:
    Utf8ThreadLocale() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr)))
    {
        if (utf8_ != locale_t(nullptr))
            previous_ = ::uselocale(utf8_);
    }
    ~Utf8ThreadLocale()
    {
        if (utf8_ != locale_t(nullptr)) {
            ::uselocale(previous_);
            ::freelocale(utf8_);
        }
    }
    Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
    Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

private:
    locale_t utf8_;
    locale_t previous_ = locale_t(nullptr);
};

Status failure(const QString& reason)
{
    return Status::failure(EINVAL, reason);
}

Status archiveFailure(archive* handle, const char* what)
{
    const char* detail = archive_error_string(handle);
    return Status::failure(archive_errno(handle) > 0 ? archive_errno(handle) : EIO,
                           QString::fromLatin1(what) + (detail != nullptr ? QStringLiteral(": ") + QString::fromUtf8(detail) : QString()));
}

// Opens the archive for reading with the one reader that reads it as checkZipEntryNames did. With
// a header character set, names without the UTF-8 flag are converted from it; without one they
// come as their stored bytes.
Reader openZip(const QByteArray& path, ZipReading reading, const char* headerCharset, Status& status)
{
    Reader reader(archive_read_new());
    if (!reader) {
        status = Status::failure(ENOMEM, QStringLiteral("cannot set up the archive reader"));
        return nullptr;
    }
    if (reading == ZipReading::CentralDirectory)
        archive_read_support_format_zip_seekable(reader.get());
    else
        archive_read_support_format_zip_streamable(reader.get());
    if (headerCharset != nullptr &&
        archive_read_set_format_option(reader.get(), "zip", "hdrcharset", headerCharset) != ARCHIVE_OK) {
        status = archiveFailure(reader.get(), "cannot read names as code page 932");
        return nullptr;
    }
    if (archive_read_open_filename(reader.get(), path.constData(), 256 * 1024) != ARCHIVE_OK) {
        status = archiveFailure(reader.get(), "not a readable ZIP archive");
        return nullptr;
    }
    return reader;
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
};

// Reads every header, converted and raw side by side: where converting a name from code page 932
// fails, the raw reader's bytes are the name.
Status planEntries(const QByteArray& archivePath, ZipReading reading, std::vector<PlannedEntry>& plan)
{
    Status status = Status::success();
    const Reader converted = openZip(archivePath, reading, "CP932", status);
    if (!converted)
        return status;
    const Reader raw = openZip(archivePath, reading, nullptr, status);
    if (!raw)
        return status;
    for (;;) {
        archive_entry* entry = nullptr;
        archive_entry* rawEntry = nullptr;
        const int result = archive_read_next_header(converted.get(), &entry);
        if (result == ARCHIVE_EOF)
            return Status::success();
        if (result < ARCHIVE_WARN)
            return archiveFailure(converted.get(), "damaged archive");
        if (archive_read_next_header(raw.get(), &rawEntry) < ARCHIVE_WARN)
            return archiveFailure(raw.get(), "damaged archive");
        const char* pathname = result == ARCHIVE_WARN ? archive_entry_pathname(rawEntry) : archive_entry_pathname(entry);
        const QByteArray name(pathname != nullptr ? pathname : "");
        const QString shownName = fromNativePath(name);
        if (archive_entry_is_encrypted(entry))
            return failure(QStringLiteral("encrypted entry %1, which cannot be unpacked").arg(shownName));
        const std::optional<QByteArrayList> components = insideComponents(name);
        if (!components)
            return failure(QStringLiteral("entry %1 would land outside the folder").arg(shownName));
        PlannedEntry planned;
        planned.relativePath = components->join('/');
        const char* hardlink = archive_entry_hardlink(entry);
        const mode_t kind = archive_entry_filetype(entry);
        if (hardlink != nullptr) {
            const std::optional<QByteArrayList> target = insideComponents(hardlink);
            if (!target || target->isEmpty())
                return failure(QStringLiteral("hard link %1 points outside the folder").arg(shownName));
            planned.hardlinkTarget = target->join('/');
        } else if (kind == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr || !linkStaysInside(*components, target))
                return failure(QStringLiteral("symbolic link %1 points outside the folder").arg(shownName));
            planned.symlinkTarget = componentsOf(target).join('/');
        } else if (kind != AE_IFREG && kind != AE_IFDIR) {
            return failure(QStringLiteral("entry %1 is neither a file, a folder nor a link").arg(shownName));
        }
        if (planned.relativePath.isEmpty() && kind != AE_IFDIR)
            return failure(QStringLiteral("entry %1 has no name").arg(shownName));
        plan.push_back(std::move(planned));
    }
}

Status copyData(archive* reader, archive* writer)
{
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int read = archive_read_data_block(reader, &block, &size, &offset);
        if (read == ARCHIVE_EOF)
            return Status::success();
        if (read != ARCHIVE_OK)
            return archiveFailure(reader, "damaged entry");
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            return archiveFailure(writer, "cannot write");
    }
}

// Writes every planned entry below stagingFolder, which has no links in its path, so libarchive's
// check against writing through links covers the whole path.
Status unpackInto(const QByteArray& archivePath, ZipReading reading, const std::vector<PlannedEntry>& plan,
                  const QByteArray& stagingFolder)
{
    Status status = Status::success();
    const Reader reader = openZip(archivePath, reading, nullptr, status);
    if (!reader)
        return status;
    const Writer writer(archive_write_disk_new());
    if (!writer)
        return Status::failure(ENOMEM, QStringLiteral("cannot set up the archive writer"));
    // No ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS: the names handed over are absolute paths into the
    // staging folder, built from names already checked to stay inside.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    for (const PlannedEntry& planned : plan) {
        archive_entry* entry = nullptr;
        if (archive_read_next_header(reader.get(), &entry) < ARCHIVE_WARN)
            return archiveFailure(reader.get(), "damaged archive");
        if (planned.relativePath.isEmpty())
            continue;
        archive_entry_copy_pathname(entry, (stagingFolder + '/' + planned.relativePath).constData());
        if (!planned.hardlinkTarget.isEmpty())
            archive_entry_copy_hardlink(entry, (stagingFolder + '/' + planned.hardlinkTarget).constData());
        // The raw reader's target would keep code page 932 bytes and "\" separators.
        if (!planned.symlinkTarget.isEmpty())
            archive_entry_copy_symlink(entry, planned.symlinkTarget.constData());
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            return archiveFailure(writer.get(), "cannot unpack");
        if (archive_entry_filetype(entry) == AE_IFREG && planned.hardlinkTarget.isEmpty()) {
            if (Status copied = copyData(reader.get(), writer.get()); !copied)
                return copied;
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            return archiveFailure(writer.get(), "cannot unpack");
    }
    // Folders get their times and permissions here, once nothing more goes into them.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        return archiveFailure(writer.get(), "cannot unpack");
    return Status::success();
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
    if (Status planned = planEntries(archiveBytes, names.reading, plan); !planned)
        return planned;

    const std::optional<QString> staging = createUniqueFolder(joinPath(*folder, QStringLiteral(".unzip-")));
    if (!staging)
        return failure(QStringLiteral("cannot make a staging folder in the destination"));
    const QString content = joinPath(*staging, QStringLiteral("content"));
    const QString aside = joinPath(*staging, QStringLiteral("replaced"));
    Status result = createFolderWithParents(content);
    if (result)
        result = createFolderWithParents(aside);
    if (result)
        result = unpackInto(archiveBytes, names.reading, plan, toNativePath(content));
    if (result)
        result = mergeFolderInto(content, *folder, aside);
    // A failed merge moves every replaced item back out of the aside folder; one it could not move
    // back is the user's only copy, so the staging folder is kept rather than deleted with it.
    if (!result && itemKindNoFollow(aside) == ItemKind::Folder) {
        const std::optional<QStringList> notMovedBack = folderEntryNames(aside);
        if (!notMovedBack || !notMovedBack->isEmpty()) {
            result.message += QStringLiteral("; replaced items that could not be put back are kept in ") + aside;
            return result;
        }
    }
    (void)removeTree(*staging);
    return result;
}

}  // namespace platform
