// Whole files written and read, and a writing handle on an existing file, over POSIX descriptors.
// Paths are used as they stand: no "~" expansion, no parent folders made.
#pragma once

#include "brenvo/Export.h"

#include "platform/system/Descriptor.h"
#include "platform/system/Result.h"
#include "platform/system/Status.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

namespace platform BRENVO_EXPORT {

// A descriptor open for writing; closed when the handle goes, if close() was not called.
class FileHandle {
public:
    // Opens an existing item for writing at offset 0, neither creating nor truncating it. Fails,
    // saying why, when it cannot be opened for writing: missing, a folder, no permission,
    // read-only, a named pipe that nobody reads.
    [[nodiscard]] static Result<FileHandle> openForWriting(const QString& path);

    // Takes over a descriptor that is open already; the handle closes it.
    [[nodiscard]] static FileHandle adopt(int descriptor, QString path)
    {
        return FileHandle(Descriptor(descriptor), std::move(path));
    }

    // Moves the file position to the end, so that what is written next is appended.
    [[nodiscard]] Status seekToEnd();

    // The length of the open file in bytes; 0 for what has none (a device, a pipe) or cannot say.
    [[nodiscard]] quint64 size() const;

    // Writes every byte at the current offset, going on after short writes; a failure leaves the
    // bytes written before it in place.
    [[nodiscard]] Status writeAll(const QByteArray& bytes);

    // Cuts a regular file off at the current offset, so nothing of the old content lies beyond
    // what was just written. Devices and pipes have no length to cut and are left alone.
    [[nodiscard]] Status truncateAtOffset();

    // Waits until what was written to a regular file is on disk (fsync); nothing to do for others.
    [[nodiscard]] Status sync();

    // Closes the descriptor; a failure here can be a write the kernel could not complete.
    [[nodiscard]] Status close();

private:
    FileHandle(Descriptor descriptor, QString path) : descriptor_(std::move(descriptor)), path_(std::move(path)) {}

    Descriptor descriptor_;
    QString path_;  // for the messages of failures
};

// Creates the file, or replaces the content of the one there, with bytes. A new file gets the
// permissions 0666 less the umask, and is removed again when the write fails. An existing regular
// file (with one name) is replaced whole through a new file beside it that takes its name once
// every byte is on disk, keeping its permissions, owner and group: a failed write leaves the old
// content intact. Where the folder takes no new file beside it, for another user's file (or a
// group this process cannot give), and for devices, pipes and files with several names, the bytes
// are written in place; a file system without room for that new file fails the call and leaves
// the old content as it is.
[[nodiscard]] Status writeNewFile(const QString& path, const QByteArray& bytes);

// Gives path exactly these bytes in one step, whatever was there before: they go into a new file
// beside it (readable and writable by the owner only), which is on disk (fsync) before it takes
// the name by rename, and the folder is synced after. A reader, or a run after a crash, finds the
// old file or the whole new one, never a part.
[[nodiscard]] Status writeFileDurably(const QString& path, const QByteArray& bytes);

// The whole content of a file; nullopt when it cannot be opened or read (a folder, for one).
// A named pipe that nobody writes to gives no bytes at once.
[[nodiscard]] std::optional<QByteArray> readWholeFile(const QString& path);

}  // namespace platform
