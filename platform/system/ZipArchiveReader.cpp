// libarchive's ZIP reader, opened the one way for reading and for unpacking.
#include "platform/system/ZipArchiveReader.h"

#include <archive.h>

#include <cerrno>

namespace platform {

void ArchiveReaderFree::operator()(archive* reader) const
{
    archive_read_free(reader);
}

Status archiveFailure(archive* handle, const char* what)
{
    const char* detail = archive_error_string(handle);
    return Status::failure(archive_errno(handle) > 0 ? archive_errno(handle) : EIO,
                           QString::fromLatin1(what) + (detail != nullptr ? QStringLiteral(": ") + QString::fromUtf8(detail) : QString()));
}

ArchiveReader openZip(const QByteArray& path, std::optional<ZipReading> reading, const char* headerCharset, Status& status)
{
    ArchiveReader reader(archive_read_new());
    if (!reader) {
        status = Status::failure(ENOMEM, QStringLiteral("cannot set up the archive reader"));
        return nullptr;
    }
    if (!reading)
        archive_read_support_format_zip(reader.get());
    else if (*reading == ZipReading::CentralDirectory)
        archive_read_support_format_zip_seekable(reader.get());
    else
        archive_read_support_format_zip_streamable(reader.get());
    if (headerCharset != nullptr &&
        archive_read_set_format_option(reader.get(), "zip", "hdrcharset", headerCharset) != ARCHIVE_OK) {
        status = archiveFailure(reader.get(), "cannot read names as code page 932");
        return nullptr;
    }
    if (archive_read_open_filename(reader.get(), path.constData(), 256 * 1024) != ARCHIVE_OK) {
        status = archiveFailure(reader.get(), "not a readable ZIP archive");
        return nullptr;
    }
    return reader;
}

}  // namespace platform
