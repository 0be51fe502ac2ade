// ZIP writing with zlib: small files are read and compressed on worker threads, several at a time,
// and written in the order they were added; a large file is compressed as it is read, on the
// calling thread, and its header completed in place once its size and checksum are known.
#include "ZipWriting.h"

#include "FileReading.h"
#include "platform/system/Descriptor.h"
#include "platform/system/Paths.h"
#include "platform/system/Processors.h"
#include "platform/system/RetryOnInterrupt.h"

#include <QRandomGenerator>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

// Files up to this size are compressed whole, in memory, on a worker; larger ones stream.
constexpr quint64 kWholeFileLimit = quint64(4) * 1024 * 1024;
// How much may wait, read or compressed, before the oldest entry is written.
constexpr quint64 kPendingBytesLimit = quint64(64) * 1024 * 1024;
// Folders, links and empty files weigh nothing in pendingBytes, so a long run of them is held back
// by this count alone.
constexpr size_t kPendingEntriesLimit = 1024;
// Entries this large get ZIP64 sizes in their local header, with room for what Deflate may add.
constexpr quint64 kZip64From = 0xF0000000;
// In a 32-bit header field this value means that the real one is in the ZIP64 extra field. A real
// value equal to it is therefore ambiguous, which is why the tests against it use >=.
constexpr quint32 kMax32 = 0xFFFFFFFF;

// ZIP numbers are little-endian, so the low byte goes first whatever the processor's own order:
// 0x5455 is appended as 55 54.
void put16(QByteArray& to, quint16 value)
{
    to.append(char(value & 0xFF));
    to.append(char(value >> 8));
}

// The low half goes first: 0x04034b50 comes out as 50 4b 03 04, the "PK" that starts a local
// header.
void put32(QByteArray& to, quint32 value)
{
    put16(to, quint16(value & 0xFFFF));
    put16(to, quint16(value >> 16));
}

void put64(QByteArray& to, quint64 value)
{
    put32(to, quint32(value & kMax32));
    put32(to, quint32(value >> 32));
}

QString randomCharacters()
{
    static constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString text;
    // sizeof counts the string's closing zero, so one is taken off to keep that from being drawn;
    // bounded leaves out its upper end.
    for (int i = 0; i < 6; ++i)
        text.append(QChar(kCharacters[QRandomGenerator::global()->bounded(int(sizeof kCharacters) - 1)]));
    return text;
}

// The MS-DOS date and time of the local time, as every ZIP header holds it (two-second steps,
// nothing before 1980).
std::pair<quint16, quint16> dosDateAndTime(qint64 seconds)
{
    const time_t when = time_t(seconds);
    struct tm local {};
    // tm_year counts from 1900, so 80 is 1980. A time before that, or one that cannot be
    // converted, becomes midnight on 1 January 1980.
    if (::localtime_r(&when, &local) == nullptr || local.tm_year < 80)
        return {quint16((0 << 9) | (1 << 5) | 1), 0};
    // Seven bits of years since 1980, four of month (tm_mon starts at 0) and five of day; then
    // five of hour, six of minute and five of half seconds' count. 2024-03-15 13:45:30 gives
    // 0x586F and 0x6DAF.
    return {quint16(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday),
            quint16((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2))};
}

// What an entry's bytes became: stored or deflated, with the checksum and both sizes.
struct Packed {
    // A worker's failure travels in here through the future; writeOldest looks at it before it
    // uses the other fields.
    Status status = Status::success();
    QByteArray data;
    quint32 crc = 0;
    // The size before packing; the compressed size is the length of data.
    quint64 size = 0;
    quint16 method = 0;  // 0 stored, 8 Deflate
};

// Deflates bytes whole; keeps them stored when that is no smaller (or they are empty).
Packed pack(QByteArray bytes, int level)
{
    Packed packed;
    packed.size = quint64(bytes.size());
    // ZIP's checksum covers the unpacked bytes, so it is the same whether they end up stored or
    // deflated.
    packed.crc = quint32(::crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(bytes.size())));
    if (!bytes.isEmpty()) {
        z_stream stream{};
        // Negative window bits ask zlib for raw Deflate, without its own header and trailer, which
        // a ZIP entry must not contain.
        if (::deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK) {
            // deflateBound gives the most that this stream can need, so the single Z_FINISH call
            // below has room to end the stream without a loop.
            QByteArray deflated(qsizetype(::deflateBound(&stream, uLong(bytes.size()))), '\0');
            stream.next_in = reinterpret_cast<Bytef*>(bytes.data());
            stream.avail_in = uInt(bytes.size());
            stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
            stream.avail_out = uInt(deflated.size());
            const int result = ::deflate(&stream, Z_FINISH);
            const qsizetype length = qsizetype(stream.total_out);
            ::deflateEnd(&stream);
            // "hello" deflates to 7 bytes and so stays stored at 5. At level 0 Deflate only wraps
            // the bytes in blocks, so everything packed here stays stored.
            if (result == Z_STREAM_END && length < bytes.size()) {
                deflated.resize(length);
                packed.data = std::move(deflated);
                packed.method = 8;
                return packed;
            }
        }
    }
    // Reached with empty input, when zlib could not finish, or when nothing was gained; method is
    // still 0, so the untouched bytes match it.
    packed.data = std::move(bytes);
    return packed;
}

// Reads a file of at most kWholeFileLimit bytes whole and packs it.
Packed readAndPack(const QString& path, int level)
{
    QByteArray bytes;
    // Each call has its own buffer, since several workers read at the same time.
    std::vector<std::byte> buffer(size_t(256) * 1024);
    const Status read = readFileInPieces(path, buffer, [&](std::span<const std::byte> piece) {
        bytes.append(reinterpret_cast<const char*>(piece.data()), qsizetype(piece.size()));
    });
    // Bytes read before the failure are dropped, so no cut-off file is handed on as a whole one.
    if (!read) {
        Packed failed;
        failed.status = read;
        return failed;
    }
    return pack(std::move(bytes), level);
}

// A few threads that run tasks in the order they were given.
class WorkerPool {
public:
    explicit WorkerPool(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            threads_.emplace_back([this] { work(); });
    }
    // Tasks not begun are dropped (an archive given up on needs none of them); those running end.
    ~WorkerPool()
    {
        {
            // The flag is set under the lock so that a thread which has just found nothing to do,
            // but is not asleep yet, cannot miss the wake-up.
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            tasks_.clear();
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    std::future<Packed> run(std::function<Packed()> task)
    {
        std::packaged_task<Packed()> packaged(std::move(task));
        // The future has to be taken before the task is moved into the queue. An exception in the
        // task is kept in it and thrown again by get().
        std::future<Packed> result = packaged.get_future();
        {
            const std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(packaged));
        }
        wake_.notify_one();
        return result;
    }

private:
    void work()
    {
        for (;;) {
            std::packaged_task<Packed()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                // Empty after the wait means that the pool is stopping: the destructor clears the
                // queue in the same locked step that sets stopping_.
                if (tasks_.empty())
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Run without the lock, so that other threads can take tasks and run() can add them
            // meanwhile.
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Packed()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// One entry as its headers describe it.
struct EntryRecord {
    QByteArray name;
    quint32 mode = 0;  // the file-type and permission bits
    qint64 modified = 0;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
    quint64 offset = 0;  // of its local header
    // Settled before the header is first written, because it changes the header's length, and a
    // streamed entry's header is later overwritten in place.
    bool zip64InLocalHeader = false;
};

// Unix seconds, free of the time zone and two-second steps of the DOS fields. The length of 5
// counts the flag byte and the four of the time, not the id and the length itself, so the field
// takes 9 bytes.
QByteArray timestampField(qint64 modified)
{
    QByteArray field;
    put16(field, 0x5455);
    put16(field, 5);
    field.append('\x01');  // the modification time follows
    put32(field, quint32(modified));
    return field;
}

// The length depends only on the name and zip64InLocalHeader: 30 fixed bytes, the name, 9 for the
// timestamp and 20 more with ZIP64. writeStreamed relies on this when it writes the header a
// second time over the first.
QByteArray localHeader(const EntryRecord& entry)
{
    const auto [date, time] = dosDateAndTime(entry.modified);
    QByteArray extra;
    if (entry.zip64InLocalHeader) {
        put16(extra, 0x0001);
        put16(extra, 16);
        // The unpacked size comes first here, while the fixed part of the header has the
        // compressed size first.
        put64(extra, entry.size);
        put64(extra, entry.compressedSize);
    }
    extra += timestampField(entry.modified);
    QByteArray header;
    put32(header, 0x04034b50);
    put16(header, entry.zip64InLocalHeader ? 45 : 20);
    put16(header, entry.flags);
    put16(header, entry.method);
    put16(header, time);
    put16(header, date);
    put32(header, entry.crc);
    put32(header, entry.zip64InLocalHeader ? kMax32 : quint32(entry.compressedSize));
    put32(header, entry.zip64InLocalHeader ? kMax32 : quint32(entry.size));
    put16(header, quint16(entry.name.size()));
    put16(header, quint16(extra.size()));
    return header + entry.name + extra;
}

// Built in finish(), when sizes and offset are final. Unlike the local header, which has both
// sizes in its ZIP64 field or none, this one holds just the values that do not fit: a small file
// that starts 5 GiB into the archive gets 8 bytes, its offset.
QByteArray centralHeader(const EntryRecord& entry)
{
    const auto [date, time] = dosDateAndTime(entry.modified);
    const bool bigSize = entry.size >= kMax32;
    const bool bigCompressed = entry.compressedSize >= kMax32;
    const bool bigOffset = entry.offset >= kMax32;
    QByteArray extra;
    if (bigSize || bigCompressed || bigOffset) {
        // The order is fixed as size, compressed size, offset: a reader tells which values are
        // present from the fields below that hold kMax32.
        QByteArray values;
        if (bigSize)
            put64(values, entry.size);
        if (bigCompressed)
            put64(values, entry.compressedSize);
        if (bigOffset)
            put64(values, entry.offset);
        put16(extra, 0x0001);
        put16(extra, quint16(values.size()));
        extra += values;
    }
    extra += timestampField(entry.modified);
    // An entry with a ZIP64 local header needs version 45 even when its final sizes fit in 32
    // bits, as those of a file of exactly kZip64From bytes do.
    const bool zip64 = entry.zip64InLocalHeader || bigSize || bigCompressed || bigOffset;
    QByteArray header;
    put32(header, 0x02014b50);
    put16(header, (3 << 8) | 45);  // made by Unix, so that the mode bits count
    put16(header, zip64 ? 45 : 20);
    put16(header, entry.flags);
    put16(header, entry.method);
    put16(header, time);
    put16(header, date);
    put32(header, entry.crc);
    put32(header, bigCompressed ? kMax32 : quint32(entry.compressedSize));
    put32(header, bigSize ? kMax32 : quint32(entry.size));
    put16(header, quint16(entry.name.size()));
    put16(header, quint16(extra.size()));
    put16(header, 0);  // comment length
    put16(header, 0);  // disk number
    put16(header, 0);  // internal attributes
    // The Unix mode fills the upper half and 0x10 is the DOS folder attribute: a folder with mode
    // 040755 (0x41ED) gives 0x41ED0010.
    put32(header, (entry.mode << 16) | (S_ISDIR(entry.mode) ? 0x10 : 0));
    put32(header, bigOffset ? kMax32 : quint32(entry.offset));
    return header + entry.name + extra;
}

bool isUtf8(const QByteArray& name)
{
    // Bytes that are not valid UTF-8 decode to replacement characters, which encode to other
    // bytes, so such a name does not survive the round trip.
    return QString::fromUtf8(name).toUtf8() == name;
}

}  // namespace

// What add() and finish() share. Entries wait in pending while workers pack them; writeOldest and
// writeStreamed put them in the file on the calling thread and move their records to written, from
// which finish() makes the central directory. Workers never touch this struct, so it needs no
// lock.
struct ZipWriter::State {
    Descriptor file;
    int level = 6;
    // Where the next byte goes. writeBytes moves it on by what was really written, and the offsets
    // in the headers are taken from it.
    quint64 offset = 0;
    std::vector<EntryRecord> written;
    // Entries added but not yet written, oldest first: their records and what their bytes become.
    struct Pending {
        EntryRecord record;
        std::future<Packed> packed;
        // The size add() saw, charged to pendingBytes on entry and taken off unchanged in
        // writeOldest, whatever the file packs down to.
        quint64 weight = 0;
        std::function<void(quint64)> wrote;
    };
    std::deque<Pending> pending;
    quint64 pendingBytes = 0;
    // Declared after pending and so destroyed before it: the threads are joined while the futures
    // still exist.
    std::unique_ptr<WorkerPool> workers;
    std::vector<std::byte> buffer = std::vector<std::byte>(size_t(256) * 1024);
    bool finished = false;
    QString path;

    Status writeBytes(const char* data, size_t size)
    {
        while (size > 0) {
            // write may take only part of the bytes; the loop goes on from where it stopped. With
            // size 0 nothing is called.
            const ssize_t wrote = retryOnInterrupt([&] { return ::write(file.get(), data, size); });
            if (wrote < 0)
                return errnoStatus("write", path);
            data += wrote;
            size -= size_t(wrote);
            offset += quint64(wrote);
        }
        return Status::success();
    }

    Status writeBytes(const QByteArray& bytes) { return writeBytes(bytes.constData(), size_t(bytes.size())); }

    Status patch(quint64 at, const QByteArray& bytes)
    {
        // pwrite leaves the file position alone, so the next writeBytes carries on at the end and
        // offset stays right.
        const ssize_t wrote =
            retryOnInterrupt([&] { return ::pwrite(file.get(), bytes.constData(), size_t(bytes.size()), off_t(at)); });
        if (wrote != ssize_t(bytes.size()))
            return wrote < 0 ? errnoStatus("pwrite", path) : Status::failure(EIO, QStringLiteral("short write to ") + path);
        return Status::success();
    }

    // Writes the oldest pending entry, waiting for its bytes.
    Status writeOldest()
    {
        Pending entry = std::move(pending.front());
        pending.pop_front();
        pendingBytes -= entry.weight;
        // Waits for the worker if need be. Later entries that are packed sooner stay queued, which
        // keeps the archive in the order of the add() calls.
        Packed packed = entry.packed.get();
        if (!packed.status)
            return packed.status;
        EntryRecord& record = entry.record;
        record.method = packed.method;
        record.crc = packed.crc;
        // The size comes from the bytes the worker read, not from stat, so header and data agree
        // even if the file changed in between.
        record.size = packed.size;
        record.compressedSize = quint64(packed.data.size());
        // Known only now: it depends on how small every earlier entry became.
        record.offset = offset;
        if (Status header = writeBytes(localHeader(record)); !header)
            return header;
        if (Status data = writeBytes(packed.data); !data)
            return data;
        if (entry.wrote && packed.size > 0)
            entry.wrote(packed.size);
        written.push_back(std::move(record));
        return Status::success();
    }

    Status writeAllPending()
    {
        while (!pending.empty()) {
            if (Status wrote = writeOldest(); !wrote) {
                pending.clear();
                return wrote;
            }
        }
        return Status::success();
    }

    // A large file, compressed as it is read; its checksum and sizes go into its header after.
    Status writeStreamed(EntryRecord record, const QString& source, const std::function<void(quint64)>& wrote)
    {
        // Deflate even where it gains nothing: unlike pack, this writes compressed bytes before
        // the total is known and cannot go back to storing.
        record.method = 8;
        record.offset = offset;
        // The checksum and sizes in this header are still zero; it holds the place for the one
        // patched in after the data.
        if (Status header = writeBytes(localHeader(record)); !header)
            return header;
        z_stream stream{};
        if (::deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return Status::failure(ENOMEM, QStringLiteral("cannot set up Deflate"));
        std::vector<Bytef> out(size_t(256) * 1024);
        // A Status is true on success, so !failed below means that something has gone wrong.
        Status failed = Status::success();
        uLong crc = ::crc32_z(0, nullptr, 0);
        quint64 compressed = 0;
        // Runs deflate until it leaves room in out: a full buffer may mean that more is waiting.
        // If the output ended exactly at the brim, one more round produces nothing and ends the
        // loop, so only Z_STREAM_ERROR counts as a failure.
        const auto drain = [&](int flush) {
            do {
                stream.next_out = out.data();
                stream.avail_out = uInt(out.size());
                const int result = ::deflate(&stream, flush);
                if (result == Z_STREAM_ERROR) {
                    failed = Status::failure(EIO, QStringLiteral("Deflate failed"));
                    return;
                }
                const size_t produced = out.size() - stream.avail_out;
                compressed += produced;
                if (Status put = writeBytes(reinterpret_cast<const char*>(out.data()), produced); !put) {
                    failed = put;
                    return;
                }
            } while (stream.avail_out == 0);
        };
        const Status read = readFileInPieces(source, buffer, [&](std::span<const std::byte> piece) {
            // The callback returns nothing that could stop the reading, so after a failure the
            // remaining pieces are passed over.
            if (!failed)
                return;
            crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
            record.size += piece.size();
            stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(piece.data()));
            stream.avail_in = uInt(piece.size());
            // zlib may hold back output for better matches, but drain uses up the whole piece
            // before it returns, so the buffer can be filled again.
            drain(Z_NO_FLUSH);
            if (wrote)
                wrote(piece.size());
        });
        // Writes out what zlib still holds and ends the stream; pointless once reading or writing
        // has failed.
        if (read && failed)
            drain(Z_FINISH);
        ::deflateEnd(&stream);
        if (!read)
            return read;
        if (!failed)
            return failed;
        record.crc = quint32(crc);
        record.compressedSize = compressed;
        // The file was below kZip64From when add() looked but grew while it was read. A header
        // without the ZIP64 field has no place for such sizes, and it cannot be made longer with
        // the data right behind it.
        if (!record.zip64InLocalHeader && (record.size >= kMax32 || compressed >= kMax32))
            return Status::failure(EFBIG, QStringLiteral("%1 grew past 4 GiB while it was archived").arg(source));
        // The local header again, now complete, over the one written before the data.
        if (Status patched = patch(record.offset, localHeader(record)); !patched)
            return patched;
        written.push_back(std::move(record));
        return Status::success();
    }
};

ZipWriter::ZipWriter(std::unique_ptr<State> state, QString path) : state_(std::move(state)), path_(std::move(path)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
// Defaulted here because unique_ptr needs the full State to delete it. Nothing calls finish() on
// the way out, so an archive dropped before that has no central directory.
ZipWriter::~ZipWriter() = default;

std::optional<ZipWriter> ZipWriter::create(const QString& prefix, const QString& suffix, int level, Status& status)
{
    auto state = std::make_unique<State>();
    // Values outside zlib's 0 to 9 are drawn to the nearer end: 12 becomes 9, and -1 becomes 0
    // rather than zlib's default level.
    state->level = std::clamp(level, 0, 9);
    QString path;
    for (int attempt = 0; attempt < 100 && !state->file.isOpen(); ++attempt) {
        path = prefix + randomCharacters() + suffix;
        const QByteArray native = toNativePath(path);
        // O_EXCL makes the check for a free name and the creation one step, so a file that is
        // already there is never opened. A taken name leads to another try, at most 100 in all;
        // any other error ends the search.
        state->file = Descriptor(retryOnInterrupt(
            [&] { return ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }));
        if (!state->file.isOpen() && errno != EEXIST) {
            status = errnoStatus("open", path);
            return std::nullopt;
        }
    }
    if (!state->file.isOpen()) {
        status = Status::failure(EEXIST, QStringLiteral("no free name for ") + prefix);
        return std::nullopt;
    }
    state->path = path;
    status = Status::success();
    return ZipWriter(std::move(state), path);
}

// Folders and links are ready at once, small files go to the workers, and large ones are written
// before this returns. A small file that cannot be read therefore shows up later, as the failure
// of whichever add() or finish() comes to write it.
Status ZipWriter::add(const QByteArray& entryName, const QString& source, FollowLink follow,
                      const std::function<void(quint64)>& wrote)
{
    State& state = *state_;
    const QByteArray native = toNativePath(source);
    struct stat info {};
    if ((follow == FollowLink::Yes ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info)) != 0)
        return errnoStatus(follow == FollowLink::Yes ? "stat" : "lstat", source);
    EntryRecord record;
    record.name = entryName;
    // File type and permissions together fill 16 bits, just what centralHeader has room for.
    record.mode = quint32(info.st_mode & (S_IFMT | 07777));
    record.modified = qint64(info.st_mtim.tv_sec);
    State::Pending pending;
    if (S_ISDIR(info.st_mode)) {
        // The closing slash is how ZIP marks a folder.
        record.name += '/';
        Packed empty;
        // A promise that is already kept gives this entry a future like a worker's, so writeOldest
        // treats all entries alike.
        std::promise<Packed> ready;
        ready.set_value(std::move(empty));
        pending.packed = ready.get_future();
    } else if (S_ISLNK(info.st_mode)) {
        // readlink adds no closing zero and cuts a long target without saying so. The spare byte
        // shows it: a 10-byte target gets room for 11, and a length of 11 would mean that the link
        // had grown since lstat.
        QByteArray target(qsizetype(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            return errnoStatus("readlink", source);
        target.resize(length);
        // A link's target is its data, stored as it is.
        Packed stored;
        stored.size = quint64(target.size());
        stored.crc = quint32(::crc32_z(0, reinterpret_cast<const Bytef*>(target.constData()), size_t(target.size())));
        stored.data = std::move(target);
        std::promise<Packed> ready;
        ready.set_value(std::move(stored));
        pending.packed = ready.get_future();
    } else if (!S_ISREG(info.st_mode)) {
        return Status::failure(EINVAL, QStringLiteral("%1 is neither a file, a folder nor a link").arg(source));
    }
    // Bit 11 tells readers that the name is UTF-8; other names go in as their raw bytes without
    // it.
    record.flags = isUtf8(record.name) ? 0x0800 : 0;

    if (S_ISREG(info.st_mode) && quint64(info.st_size) > kWholeFileLimit) {
        // In order: everything added before goes first.
        if (Status before = state.writeAllPending(); !before)
            return before;
        // kZip64From lies about 256 MiB below the 32-bit limit, so a file just under it can still
        // grow a little, or gain Deflate's overhead, and fit its plain header.
        record.zip64InLocalHeader = quint64(info.st_size) >= kZip64From;
        return state.writeStreamed(std::move(record), source, wrote);
    }
    if (S_ISREG(info.st_mode)) {
        // Started with the first small file; an archive of folders, links and large files needs no
        // threads.
        if (!state.workers)
            state.workers = std::make_unique<WorkerPool>(platform::threadsWorthStarting(8));
        const int level = state.level;
        // The path and level are captured by value, since the task may run after add() has
        // returned.
        pending.packed = state.workers->run([source, level] { return readAndPack(source, level); });
        pending.weight = quint64(info.st_size);
    }
    pending.record = std::move(record);
    pending.wrote = wrote;
    state.pendingBytes += pending.weight;
    state.pending.push_back(std::move(pending));
    // Holds the caller back when it adds faster than entries are packed: sixteen files of 4 MiB
    // make exactly 64 MiB and may wait, and a seventeenth has the oldest written first.
    while (!state.pending.empty() &&
           (state.pendingBytes > kPendingBytesLimit || state.pending.size() > kPendingEntriesLimit)) {
        if (Status oldest = state.writeOldest(); !oldest) {
            state.pending.clear();
            return oldest;
        }
    }
    return Status::success();
}

Status ZipWriter::finish()
{
    State& state = *state_;
    if (state.finished)
        return Status::failure(EINVAL, QStringLiteral("the archive is finished already"));
    // Set before anything is written, so a finish() that failed halfway cannot be tried again and
    // add a second directory.
    state.finished = true;
    if (Status rest = state.writeAllPending(); !rest)
        return rest;
    // Taken after the last pending entry is written, since the directory starts where the entries
    // end.
    const quint64 directoryOffset = state.offset;
    QByteArray directory;
    for (const EntryRecord& entry : state.written) {
        directory += centralHeader(entry);
        // Written out about every 1 MiB, so that the directory of a very large archive is not
        // built whole in memory.
        if (directory.size() >= qsizetype(1024) * 1024) {
            if (Status put = state.writeBytes(directory); !put)
                return put;
            directory.clear();
        }
    }
    if (Status put = state.writeBytes(directory); !put)
        return put;
    const quint64 directorySize = state.offset - directoryOffset;
    const quint64 count = state.written.size();
    QByteArray end;
    // One value that does not fit is enough: 70000 small entries need the ZIP64 records for their
    // count alone.
    const bool zip64 = count >= 0xFFFF || directoryOffset >= kMax32 || directorySize >= kMax32;
    if (zip64) {
        const quint64 recordOffset = state.offset;
        put32(end, 0x06064b50);
        // The bytes of this record that follow the field itself: two of 2, two of 4 and four of 8.
        put64(end, 44);
        put16(end, (3 << 8) | 45);
        put16(end, 45);
        put32(end, 0);
        put32(end, 0);
        // Entries on this disk, then entries in all; the same for an archive in one piece.
        put64(end, count);
        put64(end, count);
        put64(end, directorySize);
        put64(end, directoryOffset);
        // The locator. A reader starts from the end of the file, finds this just before the plain
        // end record, and gets the ZIP64 record's place from recordOffset.
        put32(end, 0x07064b50);
        put32(end, 0);
        put64(end, recordOffset);
        put32(end, 1);
    }
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    // With ZIP64 every one of these fields is set to its marker, also those whose value would fit,
    // so a reader takes them all from the ZIP64 record.
    put16(end, zip64 ? 0xFFFF : quint16(count));
    put16(end, zip64 ? 0xFFFF : quint16(count));
    put32(end, zip64 ? kMax32 : quint32(directorySize));
    put32(end, zip64 ? kMax32 : quint32(directoryOffset));
    put16(end, 0);
    if (Status put = state.writeBytes(end); !put)
        return put;
    state.workers.reset();
    if (retryOnInterrupt([&] { return ::fsync(state.file.get()); }) != 0)
        return errnoStatus("fsync", path_);
    // Released so that the result of close can be seen and the Descriptor does not close the
    // number again. On Linux the descriptor is gone even after EINTR, so that is neither retried
    // nor a failure; fsync has already succeeded.
    const int descriptor = state.file.release();
    if (::close(descriptor) != 0 && errno != EINTR)
        return errnoStatus("close", path_);
    return Status::success();
}

// A file's fsync covers its contents, not its name, which is kept in the folder. Call this after
// creating or renaming a file there if the name has to survive a crash.
Status syncFolderEntries(const QString& folder)
{
    const QByteArray native = toNativePath(folder);
    const Descriptor descriptor(
        retryOnInterrupt([&] { return ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!descriptor.isOpen())
        return errnoStatus("open", folder);
    if (retryOnInterrupt([&] { return ::fsync(descriptor.get()); }) != 0)
        return errnoStatus("fsync", folder);
    return Status::success();
}

}  // namespace platform
