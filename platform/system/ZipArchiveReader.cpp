// libarchive's ZIP reader, opened the one way for reading and for unpacking.
#include "platform/system/ZipArchiveReader.h"

#include <cerrno>

namespace platform {
namespace {

const Result<ArchiveFunctions>& loadedLibarchive()
{
    static const Result<ArchiveFunctions> loaded = openLibraryFunctions<ArchiveFunctions>(
        archiveLibraryName, "reading ZIP archives", [](LoadedLibrary& library, ArchiveFunctions& functions) {
            return true BRENVO_LIBARCHIVE_FUNCTIONS(BRENVO_RESOLVE_LIBRARY_FUNCTION);
        });
    return loaded;
}

}  // namespace

Result<const ArchiveFunctions*> openLibarchive()
{
    const Result<ArchiveFunctions>& loaded = loadedLibarchive();
    if (!loaded)
        return loaded.status();
    return &*loaded;
}

const ArchiveFunctions& libarchiveFunctions()
{
    return *loadedLibarchive();
}

void ArchiveReaderFree::operator()(archive* reader) const
{
    libarchiveFunctions().archive_read_free(reader);
}

Status archiveFailure(archive* handle, const char* what)
{
    const ArchiveFunctions& libarchive = libarchiveFunctions();
    const char* detail = libarchive.archive_error_string(handle);
    const int error = libarchive.archive_errno(handle);
    return Status::failure(error > 0 ? error : EIO,
                           QString::fromLatin1(what) + (detail != nullptr ? QStringLiteral(": ") + QString::fromUtf8(detail) : QString()));
}

ArchiveReader openZip(const QByteArray& path, std::optional<ZipReading> reading, const char* headerCharset, Status& status)
{
    const Result<const ArchiveFunctions*> opened = openLibarchive();
    if (!opened) {
        status = opened.status();
        return nullptr;
    }
    const ArchiveFunctions* const libarchive = *opened;
    ArchiveReader reader(libarchive->archive_read_new());
    if (!reader) {
        status = Status::failure(ENOMEM, QStringLiteral("cannot set up the archive reader"));
        return nullptr;
    }
    if (!reading)
        libarchive->archive_read_support_format_zip(reader.get());
    else if (*reading == ZipReading::CentralDirectory)
        libarchive->archive_read_support_format_zip_seekable(reader.get());
    else
        libarchive->archive_read_support_format_zip_streamable(reader.get());
    if (headerCharset != nullptr &&
        libarchive->archive_read_set_format_option(reader.get(), "zip", "hdrcharset", headerCharset) != ARCHIVE_OK) {
        status = archiveFailure(reader.get(), "cannot read names as code page 932");
        return nullptr;
    }
    if (libarchive->archive_read_open_filename(reader.get(), path.constData(), 256 * 1024) != ARCHIVE_OK) {
        status = archiveFailure(reader.get(), "not a readable ZIP archive");
        return nullptr;
    }
    return reader;
}

}  // namespace platform
