// Compressed forms of bytes for the tests' fixtures: HTTP bodies and ZIP entries.
#pragma once

#include <QByteArray>

namespace testsupport {

// The CRC-32 of ZIP and gzip.
[[nodiscard]] quint32 crc32(const QByteArray& bytes);

// A raw deflate stream (no zlib header or trailer), as ZIP's method 8 stores it.
[[nodiscard]] QByteArray rawDeflate(const QByteArray& bytes);

// A zlib stream, what HTTP's "deflate" content coding sends.
[[nodiscard]] QByteArray zlibDeflate(const QByteArray& bytes);

// A gzip member, what HTTP's "gzip" content coding sends.
[[nodiscard]] QByteArray gzipped(const QByteArray& bytes);

// A little-endian field of a binary header.
void appendLittleEndian16(QByteArray& to, quint16 value);
void appendLittleEndian32(QByteArray& to, quint32 value);

}  // namespace testsupport
