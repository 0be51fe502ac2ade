// Walking a ZIP archive's end record, central directory and local headers with pread, a record
// at a time, so memory stays flat whatever the archive's size.
#include "platform/system/ZipRecords.h"

#include "platform/system/Descriptor.h"
#include "platform/system/Paths.h"
#include "platform/system/RetryOnInterrupt.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace platform {
namespace {

constexpr qint64 endRecordSize = 22;
constexpr qint64 endRecordWindow = 16 * 1024;  // how far from the end libarchive looks for it
constexpr qint64 directoryRecordSize = 46;
constexpr qint64 localHeaderSize = 30;
constexpr quint32 unknown32 = 0xFFFFFFFF;    // a 32-bit field whose value is in the ZIP64 extra field
constexpr quint16 lengthAfterData = 0x0008;  // general-purpose bit 3: sizes in a data descriptor
constexpr quint16 zip64ExtraField = 0x0001;

const QByteArray localHeaderSignature("PK\x03\x04", 4);
const QByteArray directorySignature("PK\x01\x02", 4);
const QByteArray endSignature("PK\x05\x06", 4);
const QByteArray zip64EndSignature("PK\x06\x06", 4);
const QByteArray zip64LocatorSignature("PK\x06\x07", 4);

quint16 le16(const char* bytes)
{
    return static_cast<quint16>(static_cast<quint8>(bytes[0]) | static_cast<quint8>(bytes[1]) << 8);
}

quint32 le32(const char* bytes)
{
    return static_cast<quint32>(le16(bytes)) | static_cast<quint32>(le16(bytes + 2)) << 16;
}

quint64 le64(const char* bytes)
{
    return static_cast<quint64>(le32(bytes)) | static_cast<quint64>(le32(bytes + 4)) << 32;
}

// A 64-bit offset or size from the archive as a file offset: a huge one stays beyond any file
// rather than turning negative.
qint64 asOffset(quint64 value)
{
    return static_cast<qint64>(std::min<quint64>(value, quint64{1} << 62));
}

class ArchiveFile {
public:
    explicit ArchiveFile(const QByteArray& path)
        : descriptor_(retryOnInterrupt([&] { return ::open(path.constData(), O_RDONLY | O_CLOEXEC); }))
    {
        struct stat status {};
        if (descriptor_.isOpen() && ::fstat(descriptor_.get(), &status) == 0)
            size_ = status.st_size;
        else
            descriptor_.reset();
    }

    [[nodiscard]] bool isOpen() const { return descriptor_.isOpen(); }
    [[nodiscard]] qint64 size() const { return size_; }
    [[nodiscard]] bool failed() const { return readError_ != 0; }
    [[nodiscard]] int readError() const { return readError_; }

    // Exactly count bytes from offset; nullopt when the file ends first or cannot be read (then
    // failed() says so).
    std::optional<QByteArray> read(qint64 offset, qint64 count)
    {
        if (offset < 0 || count < 0 || offset > size_ || count > size_ - offset)
            return std::nullopt;
        QByteArray bytes(count, Qt::Uninitialized);
        qint64 done = 0;
        while (done < count) {
            const ssize_t got = retryOnInterrupt([&] {
                return ::pread(descriptor_.get(), bytes.data() + done, static_cast<size_t>(count - done),
                               offset + done);
            });
            if (got <= 0) {
                readError_ = got < 0 ? errno : EIO;
                return std::nullopt;
            }
            done += got;
        }
        return bytes;
    }

private:
    Descriptor descriptor_;
    qint64 size_ = 0;
    int readError_ = 0;
};

// Reads a file's small records through a window of it, so that records next to one another
// cost one pread between them, not one each: the directory's records follow one another, and a
// local header is followed by its name and extra field.
class Window {
public:
    Window(ArchiveFile& file, qint64 size) : file_(file), size_(size) {}

    [[nodiscard]] ArchiveFile& file() { return file_; }

    // As ArchiveFile::read.
    std::optional<QByteArray> read(qint64 offset, qint64 count)
    {
        if (offset >= start_ && count >= 0 && offset + count <= start_ + bytes_.size())
            return bytes_.mid(offset - start_, count);
        if (count > size_ / 2)
            return file_.read(offset, count);
        const std::optional<QByteArray> filled = file_.read(offset, std::min(size_, file_.size() - offset));
        if (!filled)
            return std::nullopt;
        bytes_ = *filled;
        start_ = offset;
        if (count > bytes_.size())
            return std::nullopt;
        return bytes_.left(count);
    }

    // Whether the four bytes at offset are signature.
    bool signatureAt(qint64 offset, const QByteArray& signature)
    {
        const std::optional<QByteArray> bytes = read(offset, 4);
        return bytes && *bytes == signature;
    }

private:
    ArchiveFile& file_;
    qint64 size_;
    QByteArray bytes_;
    qint64 start_ = 0;
};

constexpr qint64 directoryWindow = 64 * 1024;
constexpr qint64 headerWindow = 1024;

Status damaged(const QString& reason)
{
    return Status::failure(EINVAL, QStringLiteral("damaged archive: ") + reason);
}

Status cannotRead(const ArchiveFile& file)
{
    return Status::failure(file.readError(), QStringLiteral("cannot read the archive"));
}

// The name as a log line can carry it: each NUL byte written as "\0".
QString shownName(const QByteArray& name)
{
    QByteArray shown = name;
    shown.replace(QByteArray(1, '\0'), QByteArrayLiteral("\\0"));
    return fromNativePath(shown);
}

Status checkName(const QByteArray& name)
{
    if (name.contains('\0'))
        return Status::failure(EINVAL, QStringLiteral("entry %1 has a NUL byte in its name").arg(shownName(name)));
    return Status::success();
}

// The fields of a ZIP64 extra field, in their order: each 64-bit value stands for a 32-bit field
// that held 0xFFFFFFFF, and only those are there. wanted counts from 0 among those present.
std::optional<quint64> zip64Value(const QByteArray& extra, int wanted)
{
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const quint16 id = le16(extra.constData() + at);
        const quint16 length = le16(extra.constData() + at + 2);
        if (id == zip64ExtraField) {
            const qsizetype value = at + 4 + qsizetype{8} * wanted;
            if (value + 8 > at + 4 + length || value + 8 > extra.size())
                return std::nullopt;
            return le64(extra.constData() + value);
        }
        at += 4 + length;
    }
    return std::nullopt;
}

struct DirectoryPlace {
    qint64 stated = 0;      // the directory's offset as the end record gives it
    qint64 searchFrom = 0;  // where the search for its first record starts
};

// The central directory libarchive's seeking reader would take, or nullopt when it would not
// read the archive that way.
std::optional<DirectoryPlace> findDirectory(ArchiveFile& file)
{
    const qint64 tail = std::min(endRecordWindow, file.size());
    if (tail < endRecordSize)
        return std::nullopt;
    const qint64 tailStart = file.size() - tail;
    const std::optional<QByteArray> bytes = file.read(tailStart, tail);
    if (!bytes)
        return std::nullopt;
    // The last end record wins; one at the very start of the window is not looked at.
    qint64 found = -1;
    for (qint64 index = tail - endRecordSize; index > 0 && found < 0; --index) {
        if (std::memcmp(bytes->constData() + index, endSignature.constData(), 4) == 0)
            found = index;
    }
    if (found < 0)
        return std::nullopt;
    const char* end = bytes->constData() + found;
    const qint64 endOffset = tailStart + found;
    std::optional<DirectoryPlace> place;
    const quint32 directorySize = le32(end + 12);
    const quint32 directoryOffset = le32(end + 16);
    if (le16(end + 4) == 0 && le16(end + 6) == 0 && le16(end + 10) == le16(end + 8) &&
        qint64{directoryOffset} + directorySize <= endOffset)
        place = DirectoryPlace{directoryOffset, endOffset - directorySize};

    // A valid ZIP64 locator and end record just before it give the directory's place instead.
    if (found >= 20 && bytes->mid(found - 20, 4) == zip64LocatorSignature) {
        const char* locator = end - 20;
        if (le32(locator + 4) == 0 && le32(locator + 16) == 1) {
            const auto zip64EndOffset = asOffset(le64(locator + 8));
            if (const std::optional<QByteArray> zip64End = file.read(zip64EndOffset, 56)) {
                const quint64 zip64EndSize = le64(zip64End->constData() + 4) + 12;
                if (zip64EndSize >= 56 && zip64EndSize <= 16384 &&
                    file.read(zip64EndOffset, static_cast<qint64>(zip64EndSize)) &&
                    le32(zip64End->constData() + 16) == 0 && le32(zip64End->constData() + 20) == 0 &&
                    le64(zip64End->constData() + 24) == le64(zip64End->constData() + 32)) {
                    const auto offset = asOffset(le64(zip64End->constData() + 48));
                    place = DirectoryPlace{offset, offset};
                }
            }
        }
    }
    return place;
}

// The first offset from start at which a directory record or an end record begins; nullopt when
// there is none before the end of the file.
std::optional<qint64> findDirectoryStart(ArchiveFile& file, qint64 start)
{
    constexpr qint64 chunk = 64 * 1024;
    for (qint64 at = start; at + 4 <= file.size(); at += chunk - 3) {
        const std::optional<QByteArray> bytes = file.read(at, std::min(chunk, file.size() - at));
        if (!bytes)
            return std::nullopt;
        for (qsizetype index = 0; index + 4 <= bytes->size(); ++index) {
            if (bytes->at(index) != 'P' || bytes->at(index + 1) != 'K')
                continue;
            const QByteArray signature = bytes->mid(index, 4);
            if (signature == directorySignature || signature == endSignature || signature == zip64EndSignature)
                return at + index;
        }
    }
    return std::nullopt;
}

// Every directory record's name, and the name of the local header it points at; each record's
// place into places.
Status checkDirectory(ArchiveFile& file, const DirectoryPlace& place, std::vector<ZipEntryPlace>& places)
{
    Window records(file, directoryWindow);
    Window headers(file, headerWindow);
    const std::optional<qint64> start = findDirectoryStart(file, place.searchFrom);
    if (!start)
        return file.failed() ? cannotRead(file)
                             : damaged(QStringLiteral("no central directory where its end record says"));
    // Data put before the archive (a self-extracting program) moves every offset by as much.
    const qint64 correction = *start - place.stated;
    for (qint64 at = *start;;) {
        const std::optional<QByteArray> signature = records.read(at, 4);
        if (signature && (*signature == endSignature || *signature == zip64EndSignature))
            return Status::success();
        if (signature && *signature != directorySignature)
            return damaged(QStringLiteral("a central directory record is not one"));
        const std::optional<QByteArray> record = records.read(at, directoryRecordSize);
        if (!record)
            return file.failed() ? cannotRead(file) : damaged(QStringLiteral("the central directory is cut short"));
        const char* fields = record->constData();
        const quint16 nameLength = le16(fields + 28);
        const quint16 extraLength = le16(fields + 30);
        const quint16 commentLength = le16(fields + 32);
        const std::optional<QByteArray> name = records.read(at + directoryRecordSize, nameLength);
        const std::optional<QByteArray> extra = records.read(at + directoryRecordSize + nameLength, extraLength);
        if (!name || !extra)
            return file.failed() ? cannotRead(file) : damaged(QStringLiteral("the central directory is cut short"));
        if (Status checked = checkName(*name); !checked)
            return checked;

        qint64 localOffset = qint64{le32(fields + 42)} + correction;
        if (localOffset == unknown32) {
            const int skipped = (le32(fields + 24) == unknown32 ? 1 : 0) + (le32(fields + 20) == unknown32 ? 1 : 0);
            localOffset = asOffset(zip64Value(*extra, skipped).value_or(0));
        }
        ZipEntryPlace entryPlace;
        entryPlace.storedName = *name;
        entryPlace.localHeader = localOffset;
        entryPlace.crc = le32(fields + 16);
        entryPlace.method = le16(fields + 10);
        entryPlace.size = le32(fields + 24);
        entryPlace.storedSize = le32(fields + 20);
        // The ZIP64 extra field holds the unpacked size first, then the stored one.
        int zip64Index = 0;
        if (entryPlace.size == unknown32)
            entryPlace.size = asOffset(zip64Value(*extra, zip64Index++).value_or(unknown32));
        if (entryPlace.storedSize == unknown32)
            entryPlace.storedSize = asOffset(zip64Value(*extra, zip64Index).value_or(unknown32));
        if (headers.signatureAt(localOffset, localHeaderSignature)) {
            const std::optional<QByteArray> header = headers.read(localOffset, localHeaderSize);
            const std::optional<QByteArray> localName =
                header ? headers.read(localOffset + localHeaderSize, le16(header->constData() + 26)) : std::nullopt;
            if (localName) {
                if (Status checked = checkName(*localName); !checked)
                    return checked;
            }
            entryPlace.storedName = localName.value_or(*name);
        }
        if (file.failed())
            return cannotRead(file);
        places.push_back(std::move(entryPlace));
        at += directoryRecordSize + nameLength + extraLength + commentLength;
    }
}

// The local headers one after another from the start, as a reader without the directory meets
// them; each one's name and offset into places.
Status checkLocalHeaders(ArchiveFile& file, std::vector<ZipEntryPlace>& places)
{
    Window headers(file, headerWindow);
    qint64 at = 0;
    // A mark some programs write before the first header of a split or spanned archive.
    if (headers.signatureAt(0, QByteArray("PK\x07\x08", 4)) || headers.signatureAt(0, QByteArrayLiteral("PK00")))
        at = 4;
    for (bool first = true;; first = false) {
        const std::optional<QByteArray> signature = headers.read(at, 4);
        if (!signature)
            return file.failed() ? cannotRead(file) : Status::success();
        if (*signature == directorySignature || *signature == endSignature || *signature == zip64EndSignature)
            return Status::success();
        if (*signature != localHeaderSignature) {
            // Not an archive at all: libarchive says so.
            if (first)
                return Status::success();
            return damaged(
                QStringLiteral("unknown bytes after an entry, and no usable central directory leads to the next"));
        }
        const std::optional<QByteArray> header = headers.read(at, localHeaderSize);
        if (!header)
            return file.failed() ? cannotRead(file) : Status::success();
        const char* fields = header->constData();
        const quint16 nameLength = le16(fields + 26);
        const quint16 extraLength = le16(fields + 28);
        const std::optional<QByteArray> name = headers.read(at + localHeaderSize, nameLength);
        const std::optional<QByteArray> extra = headers.read(at + localHeaderSize + nameLength, extraLength);
        if (!name || !extra)
            return file.failed() ? cannotRead(file) : Status::success();
        if (Status checked = checkName(*name); !checked)
            return checked;
        ZipEntryPlace entryPlace;
        entryPlace.storedName = *name;
        entryPlace.localHeader = at;
        places.push_back(std::move(entryPlace));
        if (le16(fields + 6) & lengthAfterData)
            return damaged(
                QStringLiteral(
                    "entry %1 stores its length after its data, and no usable central directory leads to the next")
                    .arg(shownName(*name)));
        qint64 storedSize = le32(fields + 18);
        if (storedSize == unknown32) {
            const std::optional<quint64> zip64Size = zip64Value(*extra, le32(fields + 22) == unknown32 ? 1 : 0);
            if (!zip64Size)
                return damaged(QStringLiteral("entry %1 has no size").arg(shownName(*name)));
            storedSize = asOffset(*zip64Size);
        }
        at += localHeaderSize + nameLength + extraLength + storedSize;
    }
}

}  // namespace

ZipNameCheck checkZipEntryNames(const QByteArray& archivePath)
{
    ArchiveFile file(archivePath);
    if (!file.isOpen())
        return {Status::failure(errno, QStringLiteral("cannot read the archive")), ZipReading::CentralDirectory, {}};
    const std::optional<DirectoryPlace> place = findDirectory(file);
    if (file.failed())
        return {cannotRead(file), ZipReading::CentralDirectory, {}};
    if (place) {
        ZipNameCheck check{Status::success(), ZipReading::CentralDirectory, {}};
        check.status = checkDirectory(file, *place, check.places);
        std::stable_sort(check.places.begin(), check.places.end(),
                         [](const ZipEntryPlace& a, const ZipEntryPlace& b) { return a.localHeader < b.localHeader; });
        return check;
    }
    ZipNameCheck check{Status::success(), ZipReading::LocalHeaders, {}};
    check.status = checkLocalHeaders(file, check.places);
    return check;
}

namespace {

// Entries are read and inflated in blocks of this size.
constexpr qint64 unpackBlock = 256 * 1024;

// The unpacked bytes of one entry on their way to the sink, counted and summed as they pass, so
// that an entry longer than its record stops at once and one of the wrong size or sum fails.
class CheckedSink {
public:
    CheckedSink(const ZipEntryPlace& place, const std::function<Status(const char*, size_t)>& sink)
        : place_(place), sink_(sink)
    {
    }

    Status take(const char* bytes, size_t count)
    {
        crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(count));
        unpacked_ += static_cast<qint64>(count);
        if (unpacked_ > place_.size)
            return damaged(QStringLiteral("an entry is longer than its record says"));
        return sink_(bytes, count);
    }

    [[nodiscard]] Status finish() const
    {
        if (unpacked_ != place_.size)
            return damaged(QStringLiteral("an entry is shorter than its record says"));
        if (crc_ != place_.crc)
            return damaged(QStringLiteral("an entry's CRC-32 does not match its data"));
        return Status::success();
    }

private:
    const ZipEntryPlace& place_;
    const std::function<Status(const char*, size_t)>& sink_;
    uLong crc_ = crc32(0, nullptr, 0);
    qint64 unpacked_ = 0;
};

// Inflates the first count bytes of input, handing what comes out to sink; ended tells whether the
// deflated stream has reached its end.
Status inflateBlock(z_stream& inflater, QByteArray& input, qint64 count, QByteArray& output, bool& ended,
                    CheckedSink& sink)
{
    output.resize(unpackBlock);
    inflater.next_in = reinterpret_cast<Bytef*>(input.data());
    inflater.avail_in = static_cast<uInt>(count);
    // Inflating goes on while there is input, or while output may still be pending.
    do {
        inflater.next_out = reinterpret_cast<Bytef*>(output.data());
        inflater.avail_out = static_cast<uInt>(output.size());
        const int result = inflate(&inflater, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return damaged(QStringLiteral("an entry's deflated data is not valid"));
        ended = result == Z_STREAM_END;
        const size_t produced = static_cast<size_t>(output.size()) - inflater.avail_out;
        if (produced > 0) {
            if (Status handed = sink.take(output.constData(), produced); !handed)
                return handed;
        } else if (result == Z_BUF_ERROR) {
            break;  // it wants more input
        }
    } while (!ended && (inflater.avail_in > 0 || inflater.avail_out == 0));
    return Status::success();
}

}  // namespace

ZipDataReader::ZipDataReader(const QByteArray& archivePath)
    : descriptor_(retryOnInterrupt([&] { return ::open(archivePath.constData(), O_RDONLY | O_CLOEXEC); }))
{
    struct stat status {};
    if (descriptor_.isOpen() && ::fstat(descriptor_.get(), &status) == 0)
        size_ = status.st_size;
    else
        descriptor_.reset();
}

Status ZipDataReader::readAt(qint64 offset, qint64 count)
{
    if (offset < 0 || count < 0 || offset > size_ || count > size_ - offset)
        return damaged(QStringLiteral("an entry's data runs past the end of the file"));
    input_.resize(count);
    for (qint64 done = 0; done < count;) {
        const ssize_t got = retryOnInterrupt([&] {
            return ::pread(descriptor_.get(), input_.data() + done, static_cast<size_t>(count - done), offset + done);
        });
        if (got <= 0)
            return Status::failure(got < 0 ? errno : EIO, QStringLiteral("cannot read the archive"));
        done += got;
    }
    return Status::success();
}

Status ZipDataReader::findData(const ZipEntryPlace& place, qint64& begin)
{
    if (Status read = readAt(place.localHeader, localHeaderSize); !read)
        return read;
    if (input_.left(4) != localHeaderSignature)
        return damaged(QStringLiteral("no local header where the central directory says"));
    begin = place.localHeader + localHeaderSize + le16(input_.constData() + 26) + le16(input_.constData() + 28);
    if (place.storedSize < 0 || begin + place.storedSize > size_)
        return damaged(QStringLiteral("an entry's data runs past the end of the file"));
    return Status::success();
}

Status ZipDataReader::unpack(const ZipEntryPlace& place, const std::function<Status(const char*, size_t)>& sink)
{
    qint64 at = 0;
    if (Status found = findData(place, at); !found)
        return found;
    const qint64 end = at + place.storedSize;

    z_stream inflater{};
    const bool deflated = place.method == 8;
    if (deflated && inflateInit2(&inflater, -MAX_WBITS) != Z_OK)
        return Status::failure(ENOMEM, QStringLiteral("cannot set up inflating"));
    const std::unique_ptr<z_stream, int (*)(z_stream*)> inflaterEnd(deflated ? &inflater : nullptr, inflateEnd);
    CheckedSink checked(place, sink);
    bool ended = !deflated;
    while (at < end || (deflated && !ended)) {
        const qint64 count = std::min(unpackBlock, end - at);
        if (count == 0)
            return damaged(QStringLiteral("an entry's data ends short"));
        if (Status read = readAt(at, count); !read)
            return read;
        at += count;
        Status handed = deflated ? inflateBlock(inflater, input_, count, output_, ended, checked)
                                 : checked.take(input_.constData(), static_cast<size_t>(count));
        if (!handed)
            return handed;
    }
    return checked.finish();
}

}  // namespace platform
