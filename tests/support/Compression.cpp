// Deflate through Qt's qCompress (a zlib stream behind a four-byte length), CRC-32 by table.
#include "support/Compression.h"

#include <array>

namespace testsupport {

// Derives three compressed forms from one another: the gzip form wraps the raw deflate stream,
// which is cut out of the zlib stream, which is Qt's output without its length. The checksum and
// the little-endian appenders supply the gzip trailer.
quint32 crc32(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            // Eight steps, one per bit with the lowest first, so that the main loop can take a
            // whole byte at a time.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ static_cast<quint8>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray zlibDeflate(const QByteArray& bytes)
{
    return qCompress(bytes, 9).mid(4);
}

QByteArray rawDeflate(const QByteArray& bytes)
{
    const QByteArray zlib = zlibDeflate(bytes);
    return zlib.mid(2, zlib.size() - 2 - 4);  // drop the two-byte header and the Adler-32
}

void appendLittleEndian16(QByteArray& to, quint16 value)
{
    to.append(static_cast<char>(value & 0xFF));
    to.append(static_cast<char>(value >> 8));
}

void appendLittleEndian32(QByteArray& to, quint32 value)
{
    appendLittleEndian16(to, static_cast<quint16>(value & 0xFFFF));
    appendLittleEndian16(to, static_cast<quint16>(value >> 16));
}

QByteArray gzipped(const QByteArray& bytes)
{
    // The length is given because the header holds zero bytes, at which a plain C string would
    // end.
    QByteArray member("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    member += rawDeflate(bytes);
    appendLittleEndian32(member, crc32(bytes));
    // The trailer's length field is the uncompressed size modulo 2^32, which the cast yields.
    appendLittleEndian32(member, static_cast<quint32>(bytes.size()));
    return member;
}

}  // namespace testsupport
