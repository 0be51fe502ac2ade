// The records of a ZIP archive walked byte by byte, to see the entry names as they are stored:
// libarchive hands a name over cut short at its first NUL byte, so "abc\0def" would land as "abc".
#pragma once

#include "platform/Status.h"

#include <QByteArray>

namespace platform {

// Which of libarchive's two ZIP readers reads the archive, the one that follows the central
// directory (any archive with a usable end record) or the one that takes the local headers one
// after another from the start (an archive without one). The caller registers only that reader,
// so libarchive reads exactly the records checked here.
enum class ZipReading { CentralDirectory, LocalHeaders };

struct [[nodiscard]] ZipNameCheck {
    Status status;
    ZipReading reading = ZipReading::CentralDirectory;
};

// Finds the records the way libarchive does: the last end record ("PK\5\6") in the archive's
// final 16 KiB, taken when it describes one volume and a directory that ends before it (its
// ZIP64 locator, when there is one, giving the directory's place), the directory found searching
// forward from where its size puts it; without such an end record, the local headers from the
// start. Fails when a stored name, a directory record's or a local header's, holds a NUL byte;
// reading local headers, also when an entry's length is stored only after its data, or unknown
// bytes follow an entry, since the next header cannot then be found without unpacking. A file
// that is no archive at all passes, for the reader to refuse.
ZipNameCheck checkZipEntryNames(const QByteArray& archivePath);

}  // namespace platform
