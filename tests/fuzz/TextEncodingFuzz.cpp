// Fuzz target: the text encodings. The first byte picks the encoding; the rest is read two ways.
// As bytes of the encoding: what decodes must encode to bytes that decode to the same text again
// (a character the encoding cannot hold may come back as "?", nothing else may change). As UTF-16
// code units, lone surrogates included: the encoded bytes must decode, and the text that gives
// must encode to the very same bytes, since a lossy write leaves only what the encoding holds.
#include "FuzzCheck.h"

#include "platform/system/TextEncoding.h"

#include <QList>

#include <array>

namespace {

constexpr std::array<quint64, 19> encodings{
    platform::asciiStringEncoding,          platform::japaneseEucStringEncoding,
    platform::utf8StringEncoding,           platform::isoLatin1StringEncoding,
    platform::shiftJisStringEncoding,       platform::isoLatin2StringEncoding,
    platform::utf16StringEncoding,          platform::windowsCP1251StringEncoding,
    platform::windowsCP1252StringEncoding,  platform::windowsCP1253StringEncoding,
    platform::windowsCP1254StringEncoding,  platform::windowsCP1250StringEncoding,
    platform::iso2022JpStringEncoding,      platform::macOSRomanStringEncoding,
    platform::utf16BigEndianStringEncoding, platform::utf16LittleEndianStringEncoding,
    platform::utf32StringEncoding,          platform::utf32BigEndianStringEncoding,
    platform::utf32LittleEndianStringEncoding,
};

bool isUnicode(quint64 encoding)
{
    switch (encoding) {
    case platform::utf8StringEncoding:
    case platform::utf16StringEncoding:
    case platform::utf16BigEndianStringEncoding:
    case platform::utf16LittleEndianStringEncoding:
    case platform::utf32StringEncoding:
    case platform::utf32BigEndianStringEncoding:
    case platform::utf32LittleEndianStringEncoding:
        return true;
    default:
        return false;
    }
}

// Equal code point by code point, except where again holds "?" for what the encoding lacked.
bool sameButLost(const QString& original, const QString& again)
{
    const QList<uint> before = original.toUcs4();
    const QList<uint> after = again.toUcs4();
    if (before.size() != after.size())
        return false;
    for (qsizetype index = 0; index < before.size(); ++index) {
        if (before[index] != after[index] && after[index] != u'?')
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const quint64 encoding = encodings[data[0] % encodings.size()];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    const QString decoded = platform::decodeText(bytes, encoding);
    if (!decoded.isNull()) {
        const std::optional<QByteArray> encoded = platform::encodeText(decoded, encoding);
        fuzzing::check(encoded.has_value(), "a supported encoding refused to encode");
        const QString again = platform::decodeText(*encoded, encoding);
        fuzzing::check(!again.isNull(), "bytes the encoder wrote do not decode");
        fuzzing::check(isUnicode(encoding) ? again == decoded : sameButLost(decoded, again),
                       "a decoded text does not survive encoding and decoding");
    }

    const QString text = fuzzing::utf16Text(data + 1, size - 1);
    const std::optional<QByteArray> written = platform::encodeText(text, encoding);
    fuzzing::check(written.has_value(), "a supported encoding refused to encode");
    const QString read = platform::decodeText(*written, encoding);
    fuzzing::check(!read.isNull(), "bytes the encoder wrote do not decode");
    const std::optional<QByteArray> rewritten = platform::encodeText(read, encoding);
    fuzzing::check(rewritten == written, "encoding what was read back gives other bytes");
    return 0;
}
