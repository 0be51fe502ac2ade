// Writing a ZIP archive of files, folders and links into a new file that is on disk before anyone
// sees it under its own name, compressing several files at a time.
#pragma once

#include "platform/system/Status.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// A ZIP archive being written: entries are added in order, and the file is complete on disk only
// once finish() has succeeded.
class ZipWriter {
public:
    // Creates a new file at prefix + six random characters + suffix (created exclusively, with the
    // permissions a new file gets: 0666 less the umask) for the archive. Names are written as
    // given, with the archive's UTF-8 flag when they are UTF-8; files are compressed with Deflate
    // at level (0 to 9), or stored where that does not make them smaller; folders and links are
    // stored. Sizes and offsets beyond 4 GiB, and more than 65,535 entries, take ZIP64 records.
    // Nullopt, with status saying why, when it cannot.
    [[nodiscard]] static std::optional<ZipWriter> create(const QString& prefix, const QString& suffix, int level,
                                                         Status& status);

    // Takes other's archive; other then holds none.
    ZipWriter(ZipWriter&&) noexcept;
    // Closes this one's file, left on disk as it stands for the caller to remove, and takes other's.
    ZipWriter& operator=(ZipWriter&&) noexcept;
    ~ZipWriter();

    // The path of the file being written (prefix, six random characters, suffix).
    [[nodiscard]] const QString& path() const { return path_; }

    // Adds the item at source (not followed when it is a link, unless FollowLink::Yes) under
    // entryName (the file system's bytes, "/" between components, no "/" at the end): a folder as
    // a folder entry, a file with its bytes, a link with its target. Its modification time and
    // permission bits go with it (the time in an extended-timestamp field). Anything else (a pipe,
    // a device) fails. Files up to a few MiB are read and compressed on worker threads while
    // later entries are added, and written in the order they were added, so a failure to read one
    // may be returned by a later call (or by finish); larger files are compressed as they are
    // read. Memory stays bounded: at most some tens of MiB wait to be written. wrote, when given,
    // hears of a file's bytes as they go into the archive.
    enum class FollowLink { No, Yes };
    [[nodiscard]] Status add(const QByteArray& entryName, const QString& source, FollowLink follow = FollowLink::No,
                             const std::function<void(quint64)>& wrote = {});

    // Writes what is still waiting and the central directory, waits until the file is on disk
    // (fsync) and closes it. The file is complete only when this succeeds.
    [[nodiscard]] Status finish();

private:
    struct State;
    explicit ZipWriter(std::unique_ptr<State> state, QString path);

    std::unique_ptr<State> state_;
    QString path_;
};

// Waits until the entries of folder (a rename into it, say) are on disk.
[[nodiscard]] Status syncFolderEntries(const QString& folder);

}  // namespace platform
