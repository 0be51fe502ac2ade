// Reading a ZIP archive's entries one after another with libarchive, their bytes streamed, without
// writing anything to disk.
#pragma once

#include "brenvo/Export.h"

#include "platform/system/Status.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <span>

namespace platform BRENVO_EXPORT {

// What the archive says of one entry, before its bytes are read.
struct ZipEntryHeader {
    // What the entry unpacks to; Other for a device, a pipe or a kind the archive does not name.
    enum class Kind { File, Folder, Link, HardLink, Other };

    // As the archive holds it, UTF-8 for an entry with the UTF-8 flag, else converted from code
    // page 932 (or its bytes unchanged where they are not valid in it), as unpackZipArchive reads
    // it; "\" is left as it stands.
    QByteArray name;
    Kind kind = Kind::Other;
    quint64 size = 0;       // a file's length once unpacked
    QByteArray linkTarget;  // a link's target, or a hard link's name
    qint64 modified = 0;    // seconds since 1970
    bool encrypted = false;
};

// Reads a file entry's bytes, handing them to consume in pieces; at most once per entry.
using ZipDataReader = std::function<Status(const std::function<void(std::span<const std::byte>)>& consume)>;

// Calls visit for every entry in the archive's order; visit may read the entry's bytes with the
// reader it is given. Stops at the first failed visit and returns it. Fails for a path that is no
// readable ZIP archive or a damaged one, and, with ELIBACC, where libarchive cannot be used
// (see unpackZipArchive).
[[nodiscard]] Status readZipArchive(const QString& archivePath,
                                    const std::function<Status(const ZipEntryHeader&, const ZipDataReader&)>& visit);

}  // namespace platform
