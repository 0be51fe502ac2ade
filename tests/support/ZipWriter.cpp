// Local headers, the central directory and its end record, made by Unix (so the mode bits count),
// with an extended-timestamp field carrying the modification time.
#include "support/ZipWriter.h"

#include "support/Compression.h"

#include <sys/stat.h>

namespace testsupport {
namespace {

// Builds a ZIP archive in memory. For each entry the loop appends a local header and the data to
// the archive, and a matching record to a separate directory buffer; after the last entry come the
// directory, the ZIP64 records if asked for, and the classic end record. Both records of an entry
// reuse the same common and extra blocks. Offsets are read from the archive's size just before a
// record is appended, so the order of the steps matters.
constexpr quint16 dosTime = (10 << 11) | (20 << 5) | 15;        // 10:20:30
// The DOS date and time are the same for every entry; only the extended-timestamp field carries
// the entry's own time.
constexpr quint16 dosDate = ((2020 - 1980) << 9) | (5 << 5) | 17;  // 2020-05-17

QByteArray timestampField(qint64 modified)
{
    QByteArray field;
    appendLittleEndian16(field, 0x5455);
    // The length of what follows: one flag byte and four bytes of time.
    appendLittleEndian16(field, 5);
    field.append('\x01');  // the modification time follows
    appendLittleEndian32(field, static_cast<quint32>(modified));
    return field;
}

}  // namespace

QByteArray zipArchive(const QList<ZipEntry>& entries, ZipEnd end)
{
    QByteArray archive;
    QByteArray directory;
    for (const ZipEntry& entry : entries) {
        QByteArray name = entry.name;
        if (entry.kind == ZipEntry::Kind::Folder && !name.endsWith('/'))
            name += '/';
        // Only the stored bytes are compressed; the CRC and the uncompressed size below are still
        // taken from entry.data.
        const QByteArray stored = entry.deflated ? rawDeflate(entry.data) : entry.data;
        const quint32 type = entry.kind == ZipEntry::Kind::File ? S_IFREG : entry.kind == ZipEntry::Kind::Folder ? S_IFDIR : S_IFLNK;
        const quint16 flags = (entry.utf8Flag ? 0x0800 : 0) | (entry.encryptedFlag ? 0x0001 : 0);
        const QByteArray extra = timestampField(entry.modified);

        // An empty localName means "same as the directory", so an empty local name cannot be asked
        // for when name is not empty.
        const QByteArray localName = entry.localName.isEmpty() ? name : entry.localName;
        QByteArray sums;  // the CRC and both sizes
        appendLittleEndian32(sums, crc32(entry.data));
        appendLittleEndian32(sums, static_cast<quint32>(stored.size()));
        appendLittleEndian32(sums, static_cast<quint32>(entry.data.size()));
        QByteArray common;  // the version needed, flags, method and time
        appendLittleEndian16(common, 20);
        // The descriptor bit sits in the shared block, so the directory record carries it too.
        appendLittleEndian16(common, flags | (entry.dataDescriptor ? 0x0008 : 0));
        appendLittleEndian16(common, entry.deflated ? 8 : 0);
        appendLittleEndian16(common, dosTime);
        appendLittleEndian16(common, dosDate);
        QByteArray lengths;
        appendLittleEndian16(lengths, static_cast<quint16>(name.size()));
        appendLittleEndian16(lengths, static_cast<quint16>(extra.size()));
        QByteArray localLengths;
        appendLittleEndian16(localLengths, static_cast<quint16>(localName.size()));
        appendLittleEndian16(localLengths, static_cast<quint16>(extra.size()));

        // Taken before the header is appended, so the first entry gets 0.
        const auto offset = static_cast<quint32>(archive.size());
        appendLittleEndian32(archive, 0x04034b50);
        if (entry.dataDescriptor) {
            // The 12 zero bytes fill the place of the CRC and both sizes, three fields of four
            // bytes, so the header keeps its length. The real values follow the data after the
            // descriptor's signature.
            archive += common + QByteArray(12, '\0') + localLengths + localName + extra + stored;
            appendLittleEndian32(archive, 0x08074b50);
            archive += sums;
        } else {
            archive += common + sums + localLengths + localName + extra + stored;
        }

        appendLittleEndian32(directory, 0x02014b50);
        appendLittleEndian16(directory, (3 << 8) | 20);  // made by Unix
        // The directory holds the real sums even when the local header has zeros, and always the
        // length of name rather than of localName.
        directory += common + sums + lengths;
        appendLittleEndian16(directory, 0);  // comment length
        appendLittleEndian16(directory, 0);  // disk number
        appendLittleEndian16(directory, 0);  // internal attributes
        // The Unix mode goes in the upper 16 bits: a plain file with 0644 has mode 0x81A4, which
        // gives 0x81A40000.
        appendLittleEndian32(directory, (type | entry.permissions) << 16);
        appendLittleEndian32(directory, offset);
        directory += name + extra;
    }
    const auto directoryOffset = static_cast<quint32>(archive.size());
    archive += directory;
    // Writes the low half first, which makes the eight bytes little-endian as a whole.
    const auto appendLittleEndian64 = [&](quint64 value) {
        appendLittleEndian32(archive, static_cast<quint32>(value));
        appendLittleEndian32(archive, static_cast<quint32>(value >> 32));
    };
    if (end == ZipEnd::Zip64) {
        const auto zip64EndOffset = static_cast<quint64>(archive.size());
        appendLittleEndian32(archive, 0x06064b50);
        // Two 16-bit fields, two 32-bit and four 64-bit ones: 4 + 8 + 32 = 44. The signature and
        // this size field are not counted.
        appendLittleEndian64(44);                     // the size of the rest of the record
        appendLittleEndian16(archive, (3 << 8) | 45);  // made by Unix
        appendLittleEndian16(archive, 45);
        appendLittleEndian32(archive, 0);  // this disk
        appendLittleEndian32(archive, 0);  // the directory's disk
        appendLittleEndian64(static_cast<quint64>(entries.size()));
        appendLittleEndian64(static_cast<quint64>(entries.size()));
        appendLittleEndian64(static_cast<quint64>(directory.size()));
        appendLittleEndian64(directoryOffset);
        // The locator has a fixed size and sits right before the classic end record, so a reader
        // can find it from there and follow its offset to the ZIP64 record.
        appendLittleEndian32(archive, 0x07064b50);
        appendLittleEndian32(archive, 0);  // the disk of the ZIP64 end record
        appendLittleEndian64(zip64EndOffset);
        appendLittleEndian32(archive, 1);  // disks in all
    }
    const bool zip64 = end == ZipEnd::Zip64;
    appendLittleEndian32(archive, 0x06054b50);
    appendLittleEndian16(archive, 0);
    appendLittleEndian16(archive, 0);
    appendLittleEndian16(archive, zip64 ? 0xFFFF : static_cast<quint16>(entries.size()));
    appendLittleEndian16(archive, zip64 ? 0xFFFF : static_cast<quint16>(entries.size()));
    appendLittleEndian32(archive, zip64 ? 0xFFFFFFFF : static_cast<quint32>(directory.size()));
    appendLittleEndian32(archive, zip64 ? 0xFFFFFFFF : directoryOffset);
    // No archive comment, so the end record is exactly the last 22 bytes.
    appendLittleEndian16(archive, 0);
    return archive;
}

}  // namespace testsupport
