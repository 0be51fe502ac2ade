// libarchive's ZIP reader as the reading and the unpacking of archives both open it, and the
// failure status they both make of its errors. libarchive itself is opened at the first use, not
// linked: its headers give the types and constants, the table below the functions.
#pragma once

#include "platform/system/LoadedLibrary.h"
#include "platform/system/Result.h"
#include "platform/system/Status.h"

#include <QByteArray>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <optional>

// Every libarchive function that reading and unpacking call.
#define BRENVO_LIBARCHIVE_FUNCTIONS(X)                                                                        \
    X(archive_errno) X(archive_error_string)                                                                  \
    X(archive_read_new) X(archive_read_free) X(archive_read_support_format_zip)                               \
    X(archive_read_support_format_zip_seekable) X(archive_read_support_format_zip_streamable)                 \
    X(archive_read_set_format_option) X(archive_read_open_filename) X(archive_read_next_header)               \
    X(archive_read_data_block)                                                                                \
    X(archive_write_disk_new) X(archive_write_disk_set_options) X(archive_write_header)                       \
    X(archive_write_data) X(archive_write_data_block) X(archive_write_finish_entry) X(archive_write_close)    \
    X(archive_write_free)                                                                                     \
    X(archive_entry_new) X(archive_entry_free) X(archive_entry_clear)                                         \
    X(archive_entry_pathname) X(archive_entry_hardlink) X(archive_entry_symlink) X(archive_entry_filetype)    \
    X(archive_entry_perm) X(archive_entry_size) X(archive_entry_size_is_set) X(archive_entry_is_encrypted)    \
    X(archive_entry_mtime) X(archive_entry_mtime_nsec) X(archive_entry_mtime_is_set)                          \
    X(archive_entry_atime) X(archive_entry_atime_nsec) X(archive_entry_atime_is_set)                          \
    X(archive_entry_copy_pathname) X(archive_entry_copy_hardlink) X(archive_entry_copy_symlink)               \
    X(archive_entry_set_filetype) X(archive_entry_set_perm) X(archive_entry_set_size)                         \
    X(archive_entry_set_mtime) X(archive_entry_set_atime)

namespace platform {

// libarchive's functions, each named and typed as its header declares it.
struct ArchiveFunctions {
    BRENVO_LIBARCHIVE_FUNCTIONS(BRENVO_LIBRARY_FUNCTION)
};

// The name libarchive is opened by: the loader's search finds the one the system installed.
inline constexpr char archiveLibraryName[] = "libarchive.so.13";

// libarchive, opened (RTLD_NOW, RTLD_LOCAL) and resolved on the first call from any thread, once
// for the life of the process; it is never closed. A failure when it cannot be opened or lacks one
// of the functions: that is logged once, naming the library and the loader's reason, and every
// call gives the same failure, for the operation to give.
[[nodiscard]] Result<const ArchiveFunctions*> openLibarchive();

// The functions, for code that holds a handle that libarchive made: there is one only where
// openLibarchive gave them.
[[nodiscard]] const ArchiveFunctions& libarchiveFunctions();

// Which of libarchive's two ZIP readers reads the archive, the one that follows the central
// directory (any archive with a usable end record) or the one that takes the local headers one
// after another from the start (an archive without one). Unpacking registers only the one that
// checkZipEntryNames (ZipRecords.h) chose, so libarchive reads exactly the records checked there.
enum class ZipReading { CentralDirectory, LocalHeaders };

struct ArchiveReaderFree {
    void operator()(archive* reader) const;
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReaderFree>;

// The failure that `what` went wrong on the handle, with libarchive's own explanation after a
// colon when it gives one; its errno, or EIO when it gives none.
[[nodiscard]] Status archiveFailure(archive* handle, const char* what);

// Opens the ZIP archive at path for reading. With a reading, only that one of libarchive's two ZIP
// readers is registered (the one that checkZipEntryNames walked the archive as); nullopt registers
// both and lets libarchive choose. With a header character set, names without the UTF-8 flag are
// converted from it; without one they come as their stored bytes. Null, with status set, when the
// reader cannot be set up or the file is not a readable ZIP archive.
[[nodiscard]] ArchiveReader openZip(const QByteArray& path, std::optional<ZipReading> reading,
                                    const char* headerCharset, Status& status);

}  // namespace platform
