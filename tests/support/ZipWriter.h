// Writes ZIP archives byte by byte for the unpacking tests, so that each test controls exactly
// what an archive holds: names that are not valid in any encoding, the UTF-8 flag, names that
// escape, links and the encryption flag, which archiving programs would refuse or tidy up.
#pragma once

#include <QByteArray>
#include <QList>

namespace testsupport {

struct ZipEntry {
    enum class Kind { File, Folder, Link };

    QByteArray name;            // as stored; a folder's gets a "/" appended when it has none
    QByteArray data;            // a file's content or a link's target
    Kind kind = Kind::File;
    quint32 permissions = 0644; // may hold set-user-id and the like
    bool utf8Flag = false;      // general-purpose bit 11: the name is UTF-8
    bool deflated = false;      // method 8 rather than stored
    bool encryptedFlag = false; // general-purpose bit 0 (the data is not really encrypted)
    bool dataDescriptor = false; // general-purpose bit 3: the local header's CRC and sizes are 0,
                                 // a descriptor after the data holds them, as a streaming writer does
    qint64 modified = 1589710830;  // seconds since 1970, in the extended-timestamp field
    QByteArray localName{};     // the local header's name instead, when not empty: the records disagree
};

// How the archive ends: the classic end record, or ZIP64's end record and locator before one
// whose counts, size and offset say "see the ZIP64 record", as some writers always do.
enum class ZipEnd { Classic, Zip64 };

[[nodiscard]] QByteArray zipArchive(const QList<ZipEntry>& entries, ZipEnd end = ZipEnd::Classic);

}  // namespace testsupport
