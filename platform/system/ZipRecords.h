// The records of a ZIP archive walked byte by byte, to see the entry names as they are stored:
// libarchive hands a name over cut short at its first NUL byte, so "abc\0def" would land as "abc".
#pragma once

#include "platform/system/Status.h"

#include "platform/system/Descriptor.h"
#include "platform/system/ZipArchiveReader.h"

#include <QByteArray>

#include <functional>
#include <vector>

namespace platform {

// One entry as the walk met it: its name as stored in its local header, and where its data lies
// and what it unpacks to, as its central directory record says (read header by header, only the
// name and localHeader are filled in).
struct ZipEntryPlace {
    QByteArray storedName;
    qint64 localHeader = 0;  // the offset of its local header in the file
    qint64 storedSize = 0;
    qint64 size = 0;
    quint32 crc = 0;
    quint16 method = 0;  // 0 stored, 8 deflated; others are left to libarchive
};

struct [[nodiscard]] ZipNameCheck {
    Status status;
    ZipReading reading = ZipReading::CentralDirectory;
    // Every entry, in the order of their local headers in the file, the order in which
    // libarchive's reader hands them over.
    std::vector<ZipEntryPlace> places;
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

// Reads entries' data straight from the archive by their places, with pread, so that several
// threads can each read their own entries of one archive at once, one reader each.
class ZipDataReader {
public:
    explicit ZipDataReader(const QByteArray& archivePath);

    [[nodiscard]] bool isOpen() const { return descriptor_.isOpen(); }

    // Hands the unpacked bytes of the entry at place, stored or deflated, to sink block by block
    // and fails, after them, when they do not come to the size and CRC-32 the record states.
    // sink's failure stops the reading and is the result.
    [[nodiscard]] Status unpack(const ZipEntryPlace& place, const std::function<Status(const char*, size_t)>& sink);

private:
    // Reads count bytes at offset into input_; fails when they do not lie within the file.
    [[nodiscard]] Status readAt(qint64 offset, qint64 count);
    // Where the entry's stored data begins, after its local header; fails when the header is not
    // where the record says or the data would run past the end of the file.
    [[nodiscard]] Status findData(const ZipEntryPlace& place, qint64& begin);

    Descriptor descriptor_;
    qint64 size_ = 0;
    QByteArray input_;
    QByteArray output_;
};

}  // namespace platform
