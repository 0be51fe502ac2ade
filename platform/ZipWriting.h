// Writing a ZIP archive of files, folders and links with libarchive, streaming, into a new file
// that is on disk before anyone sees it under its own name.
#pragma once

#include "platform/Status.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

class ZipWriter {
public:
    // Creates a new file at prefix + six random characters + suffix (created exclusively, with the
    // permissions a new file gets: 0666 less the umask) and opens an archive in it. Names are
    // written in UTF-8 with the archive's UTF-8 flag; files are compressed with Deflate at level
    // (0 to 9), folders and links stored. Nullopt, with status saying why, when it cannot.
    [[nodiscard]] static std::optional<ZipWriter> create(const QString& prefix, const QString& suffix, int level,
                                                         Status& status);

    ZipWriter(ZipWriter&&) noexcept;
    ZipWriter& operator=(ZipWriter&&) noexcept;
    ~ZipWriter();

    [[nodiscard]] const QString& path() const { return path_; }

    // Adds the item at source (not followed when it is a link, unless FollowLink::Yes) under
    // entryName (the file system's bytes, "/" between components, no "/" at the end): a folder as
    // a folder entry, a file with its bytes, a link with its target. Its modification time and
    // permission bits go with it. Anything else (a pipe, a device) fails. wrote, when given, hears
    // of each piece of a file's bytes as it goes into the archive.
    enum class FollowLink { No, Yes };
    [[nodiscard]] Status add(const QByteArray& entryName, const QString& source, FollowLink follow = FollowLink::No,
                             const std::function<void(quint64)>& wrote = {});

    // Writes the central directory, waits until the file is on disk (fsync) and closes it. The
    // file is complete only when this succeeds.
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
