// libarchive's ZIP reader as the reading and the unpacking of archives both open it, and the
// failure status they both make of its errors.
#pragma once

#include "platform/system/Status.h"

#include <QByteArray>

#include <memory>
#include <optional>

struct archive;

namespace platform {

// Which of libarchive's two ZIP readers reads the archive, the one that follows the central
// directory (any archive with a usable end record) or the one that takes the local headers one
// after another from the start (an archive without one). Unpacking registers only the one that
// checkZipEntryNames (ZipRecords.h) chose, so libarchive reads exactly the records checked there.
enum class ZipReading { CentralDirectory, LocalHeaders };

struct ArchiveReaderFree {
    void operator()(archive* reader) const;
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReaderFree>;

// The failure that `what` went wrong on the handle, with libarchive's own explanation after a
// colon when it gives one; its errno, or EIO when it gives none.
[[nodiscard]] Status archiveFailure(archive* handle, const char* what);

// Opens the ZIP archive at path for reading. With a reading, only that one of libarchive's two ZIP
// readers is registered (the one that checkZipEntryNames walked the archive as); nullopt registers
// both and lets libarchive choose. With a header character set, names without the UTF-8 flag are
// converted from it; without one they come as their stored bytes. Null, with status set, when the
// reader cannot be set up or the file is not a readable ZIP archive.
[[nodiscard]] ArchiveReader openZip(const QByteArray& path, std::optional<ZipReading> reading,
                                    const char* headerCharset, Status& status);

}  // namespace platform
