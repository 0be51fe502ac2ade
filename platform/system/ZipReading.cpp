// ZIP reading: one reader that converts names from code page 932 and hands out the bytes, and a
// second one beside it that reads the headers only, for the raw names where that conversion fails.
#include "platform/system/ZipReading.h"

#include "platform/system/Paths.h"
#include "platform/system/Utf8ThreadLocale.h"
#include "platform/system/ZipArchiveReader.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace platform BRENVO_EXPORT {
namespace {

// The hard link test comes first because the file type alone cannot tell a hard link from the file
// it stands for. Any type outside the three cases, including none at all, becomes Other.
ZipEntryHeader::Kind kindOf(const ArchiveFunctions& libarchive, archive_entry* entry)
{
    if (libarchive.archive_entry_hardlink(entry) != nullptr)
        return ZipEntryHeader::Kind::HardLink;
    switch (libarchive.archive_entry_filetype(entry)) {
        case AE_IFREG:
            return ZipEntryHeader::Kind::File;
        case AE_IFDIR:
            return ZipEntryHeader::Kind::Folder;
        case AE_IFLNK:
            return ZipEntryHeader::Kind::Link;
        default:
            return ZipEntryHeader::Kind::Other;
    }
}

}  // namespace

Status readZipArchive(const QString& archivePath,
                      const std::function<Status(const ZipEntryHeader&, const ZipDataReader&)>& visit)
{
    if (!isUsablePath(archivePath))
        return Status::failure(EINVAL, QStringLiteral("no usable path"));
    // Held until the function returns: libarchive converts names to the current locale's character
    // set, both while headers are read and when a name is fetched.
    const Utf8ThreadLocale utf8;
    const QByteArray path = toNativePath(archivePath);
    Status status = Status::success();
    const ArchiveReader converted = openZip(path, std::nullopt, "CP932", status);
    if (!converted)
        return status;
    const ArchiveReader raw = openZip(path, std::nullopt, nullptr, status);
    if (!raw)
        return status;
    const ArchiveFunctions& libarchive = libarchiveFunctions();
    for (;;) {
        archive_entry* entry = nullptr;
        archive_entry* rawEntry = nullptr;
        // Both readers advance exactly once per pass, so entry and rawEntry describe the same
        // archive entry. ARCHIVE_WARN (-20) lets the loop go on; ARCHIVE_FAILED (-25) and
        // ARCHIVE_FATAL (-30) lie below it and end the walk.
        const int result = libarchive.archive_read_next_header(converted.get(), &entry);
        if (result == ARCHIVE_EOF)
            return Status::success();
        if (result < ARCHIVE_WARN)
            return archiveFailure(converted.get(), "damaged archive");
        if (libarchive.archive_read_next_header(raw.get(), &rawEntry) < ARCHIVE_WARN)
            return archiveFailure(raw.get(), "damaged archive");
        ZipEntryHeader header;
        // A warning from the converting reader, whatever its cause, selects the raw name.
        const char* name = result == ARCHIVE_WARN ? libarchive.archive_entry_pathname(rawEntry)
                                                  : libarchive.archive_entry_pathname(entry);
        header.name = QByteArray(name != nullptr ? name : "");
        header.kind = kindOf(libarchive, entry);
        // Zero stands for an unset size as well as an empty file. The clamp comes before the cast,
        // since -1 as quint64 would be 18446744073709551615.
        header.size = libarchive.archive_entry_size_is_set(entry)
                          ? quint64(std::max<la_int64_t>(libarchive.archive_entry_size(entry), 0))
                          : 0;
        // kindOf has already found the hard link name non-null; for a symbolic link it looked only
        // at the type, so the target is tested here.
        if (header.kind == ZipEntryHeader::Kind::HardLink)
            header.linkTarget = libarchive.archive_entry_hardlink(entry);
        else if (header.kind == ZipEntryHeader::Kind::Link && libarchive.archive_entry_symlink(entry) != nullptr)
            header.linkTarget = libarchive.archive_entry_symlink(entry);
        header.modified = libarchive.archive_entry_mtime(entry);
        header.encrypted = libarchive.archive_entry_is_encrypted(entry) != 0;
        // Fresh for each entry and captured by reference, so the reader must not be kept after
        // visit returns. A first read that fails still uses up the one allowed.
        bool read = false;
        const ZipDataReader reader = [&](const std::function<void(std::span<const std::byte>)>& consume) {
            if (read)
                return Status::failure(EINVAL, QStringLiteral("the entry was read already"));
            read = true;
            for (;;) {
                const void* block = nullptr;
                size_t size = 0;
                la_int64_t offset = 0;
                // The block belongs to libarchive and holds only until the next call on this
                // reader, so consume must copy what it keeps. Unlike for headers, a warning here
                // counts as failure.
                const int got = libarchive.archive_read_data_block(converted.get(), &block, &size, &offset);
                if (got == ARCHIVE_EOF)
                    return Status::success();
                if (got != ARCHIVE_OK)
                    return archiveFailure(converted.get(), "damaged entry");
                consume(std::span(static_cast<const std::byte*>(block), size));
            }
        };
        // An entry whose bytes visit leaves unread needs no draining: the next header call skips
        // them.
        if (Status visited = visit(header, reader); !visited)
            return visited;
    }
}

}  // namespace platform
