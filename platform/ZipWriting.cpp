// ZIP writing: libarchive's ZIP format writer over a descriptor this file owns, fed from lstat and
// the file's bytes read in pieces.
#include "platform/ZipWriting.h"

#include "platform/Descriptor.h"
#include "platform/FileReading.h"
#include "platform/Paths.h"
#include "platform/RetryOnInterrupt.h"
#include "platform/Utf8ThreadLocale.h"

#include <QRandomGenerator>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Builds a ZIP file piece by piece. create claims a new file under a random name and attaches
// libarchive's ZIP writer to its descriptor, add appends one file, folder or link per call, and
// finish writes the archive's closing records, syncs and closes the file. All three work on the
// State behind ZipWriter, so finish has to come after the last add. A failure in add or finish
// leaves the file in place for the caller. syncFolderEntries stands apart and syncs a folder.
struct WriterFree {
    void operator()(archive* writer) const { archive_write_free(writer); }
};
struct EntryFree {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

// libarchive uses a negative error number for errors without a matching errno; those, and zero,
// become EIO so that the Status carries a real errno value.
Status archiveFailure(archive* handle, const QString& what)
{
    const char* detail = archive_error_string(handle);
    return Status::failure(archive_errno(handle) > 0 ? archive_errno(handle) : EIO,
                           what + (detail != nullptr ? QStringLiteral(": ") + QString::fromUtf8(detail) : QString()));
}

QString randomCharacters()
{
    static constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString text;
    // sizeof counts the closing NUL, so 63 - 1 = 62 is the exclusive upper bound and the index
    // runs from 0 to 61, never reaching the NUL.
    for (int i = 0; i < 6; ++i)
        text.append(QChar(kCharacters[QRandomGenerator::global()->bounded(int(sizeof kCharacters) - 1)]));
    return text;
}

}  // namespace

struct ZipWriter::State {
    // Declared before the writer so that it is destroyed after it: archive_write_free may still
    // write the archive's end through this descriptor.
    Descriptor file;
    std::unique_ptr<archive, WriterFree> writer;
    // Reused by each add, so one writer cannot run two of them at once.
    std::vector<std::byte> buffer = std::vector<std::byte>(size_t(256) * 1024);
    bool finished = false;
};

ZipWriter::ZipWriter(std::unique_ptr<State> state, QString path) : state_(std::move(state)), path_(std::move(path)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
// The destructor and the moves are defined here because unique_ptr needs State to be a complete
// type.
ZipWriter::~ZipWriter() = default;

std::optional<ZipWriter> ZipWriter::create(const QString& prefix, const QString& suffix, int level, Status& status)
{
    // libarchive converts names through the thread's locale, so the UTF-8 one must be in force
    // before the header character set is chosen.
    const Utf8ThreadLocale utf8;
    auto state = std::make_unique<State>();
    QString path;
    // O_EXCL makes open fail with EEXIST instead of reusing an existing file or following a link,
    // so a taken name only costs one of the 100 attempts. Any other error ends the search at once.
    for (int attempt = 0; attempt < 100 && !state->file.isOpen(); ++attempt) {
        path = prefix + randomCharacters() + suffix;
        const QByteArray native = toNativePath(path);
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
    state->writer.reset(archive_write_new());
    archive* writer = state->writer.get();
    const QByteArray levelOption = QByteArray::number(level);
    // The chain stops at the first call that fails, so the writer's error text belongs to that
    // call. One byte in the last block means the archive's end is not padded.
    const bool set = writer != nullptr && archive_write_set_format_zip(writer) == ARCHIVE_OK &&
                     archive_write_zip_set_compression_deflate(writer) == ARCHIVE_OK &&
                     archive_write_set_format_option(writer, "zip", "compression-level", levelOption.constData()) == ARCHIVE_OK &&
                     archive_write_set_format_option(writer, "zip", "hdrcharset", "UTF-8") == ARCHIVE_OK &&
                     archive_write_set_bytes_in_last_block(writer, 1) == ARCHIVE_OK &&
                     archive_write_open_fd(writer, state->file.get()) == ARCHIVE_OK;
    // The file already exists at this point, so a failed set-up has to remove it again.
    if (!set) {
        status = writer != nullptr ? archiveFailure(writer, QStringLiteral("cannot set up the ZIP writer"))
                                   : Status::failure(ENOMEM, QStringLiteral("cannot set up the ZIP writer"));
        (void)::unlink(toNativePath(path).constData());
        return std::nullopt;
    }
    status = Status::success();
    return ZipWriter(std::move(state), path);
}

Status ZipWriter::add(const QByteArray& entryName, const QString& source, FollowLink follow,
                      const std::function<void(quint64)>& wrote)
{
    const Utf8ThreadLocale utf8;
    const QByteArray native = toNativePath(source);
    struct stat info {};
    if ((follow == FollowLink::Yes ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info)) != 0)
        return errnoStatus(follow == FollowLink::Yes ? "stat" : "lstat", source);
    const std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    if (!entry)
        return Status::failure(ENOMEM, QStringLiteral("cannot make an archive entry"));
    archive_entry_copy_pathname(entry.get(), entryName.constData());
    // Keeps the permission, set-id and sticky bits; the type bits are masked off and the type is
    // set separately below.
    archive_entry_set_perm(entry.get(), info.st_mode & 07777);
    archive_entry_set_mtime(entry.get(), info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    archive_entry_set_uid(entry.get(), info.st_uid);
    archive_entry_set_gid(entry.get(), info.st_gid);
    QByteArray target;
    if (S_ISDIR(info.st_mode)) {
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
    } else if (S_ISLNK(info.st_mode)) {
        // One spare byte reveals a target that grew after lstat: for a recorded 10 bytes the
        // buffer holds 11, and a result of 11 is refused because it may be cut short.
        target.resize(qsizetype(info.st_size) + 1);
        const ssize_t length = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            return errnoStatus("readlink", source);
        target.resize(length);
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_copy_symlink(entry.get(), target.constData());
    } else if (S_ISREG(info.st_mode)) {
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), info.st_size);
    } else {
        return Status::failure(EINVAL, QStringLiteral("%1 is neither a file, a folder nor a link").arg(source));
    }
    archive* writer = state_->writer.get();
    // Warnings rank above failures in libarchive's codes, so only results worse than ARCHIVE_WARN
    // stop the entry.
    if (archive_write_header(writer, entry.get()) < ARCHIVE_WARN)
        return archiveFailure(writer, QStringLiteral("cannot add ") + source);
    if (S_ISREG(info.st_mode)) {
        quint64 written = 0;
        Status failed = Status::success();
        const Status read = readFileInPieces(source, state_->buffer, [&](std::span<const std::byte> piece) {
            // More than lstat gave would not fit the entry's recorded size; the rest is left out.
            const quint64 room = quint64(info.st_size) - written;
            // With 100 bytes recorded and 90 written, a 20-byte piece is cut to 10, and later
            // pieces give size 0 and are ignored.
            const size_t size = size_t(std::min<quint64>(piece.size(), room));
            if (!failed || size == 0)
                return;
            if (archive_write_data(writer, piece.data(), size) < 0)
                failed = archiveFailure(writer, QStringLiteral("cannot write ") + source);
            written += size;
            if (wrote)
                wrote(size);
        });
        if (!read)
            return read;
        // A Status is false when it holds a failure, so this returns the write error the callback
        // kept; the callback itself has no way to return one.
        if (!failed)
            return failed;
        // Only a file that became shorter gets here, since growth was cut off above. The entry's
        // size is already recorded, so the missing bytes cannot be excused.
        if (written != quint64(info.st_size))
            return Status::failure(EIO, QStringLiteral("%1 changed while it was archived").arg(source));
    }
    if (archive_write_finish_entry(writer) < ARCHIVE_WARN)
        return archiveFailure(writer, QStringLiteral("cannot add ") + source);
    return Status::success();
}

Status ZipWriter::finish()
{
    if (state_->finished)
        return Status::failure(EINVAL, QStringLiteral("the archive is finished already"));
    // Set before the work starts, so a finish that failed cannot be run again.
    state_->finished = true;
    // Closing the writer emits the central directory, so it must come before fsync for the sync to
    // cover the whole archive.
    if (archive_write_close(state_->writer.get()) != ARCHIVE_OK)
        return archiveFailure(state_->writer.get(), QStringLiteral("cannot finish ") + path_);
    if (retryOnInterrupt([&] { return ::fsync(state_->file.get()); }) != 0)
        return errnoStatus("fsync", path_);
    // Ownership is given up first so that close runs once and its result can be checked. On Linux
    // the descriptor is gone even after EINTR, and a second close could hit a reused number.
    const int descriptor = state_->file.release();
    if (::close(descriptor) != 0 && errno != EINTR)
        return errnoStatus("close", path_);
    return Status::success();
}

// Syncing a file does not make its name durable; a file created or renamed in a folder needs the
// folder itself synced as well.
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
