// Converting texts to and from the bytes of a legacy or Unicode encoding, chosen by the
// platform's string-encoding number.
//
// The conversions are glibc's iconv. For the Japanese encodings the project uses Microsoft's
// mapping (code page 932) wherever the tables disagree, because that is what the files a Japanese
// user receives were written with:
//   Shift_JIS (8) is code page 932, EUC-JP (3) is its EUC form ("EUC-JP-MS"), so both read
//     0x81 0x60 / 0xA1 0xC1 as U+FF5E FULLWIDTH TILDE, 0x81 0x7C / 0xA1 0xDD as U+FF0D FULLWIDTH
//     HYPHEN-MINUS, and NEC's row 13 (0x87 0x40 / 0xAD 0xA1 is U+2460 CIRCLED DIGIT ONE) is valid.
//     Writing takes both forms: U+301C WAVE DASH and U+FF5E both become 0x81 0x60.
//   ISO-2022-JP (21) is plain JIS X 0208, which has no NEC rows, and reads 0x21 0x41 as U+301C
//     WAVE DASH and 0x21 0x5D as U+2212 MINUS SIGN. Writing folds the six code-page-932 forms
//     (U+FF5E, U+FF0D, U+2225, U+FFE0, U+FFE1, U+FFE2) onto their JIS cells first, so a text read
//     from Shift_JIS can be written as ISO-2022-JP without losing them. The escape character
//     (U+001B) is one the encoding cannot hold, since in its bytes it switches the character set:
//     it is written as "?", so "\x1b$B$\"" gives "?$B$\"", never the bytes that read as "あ". The
//     bytes always end in the ASCII state.
// UTF-16 (10) and UTF-32 (0x8C000100) are written with a byte-order mark, in the machine's byte
// order; reading honours either mark and assumes the machine's order without one. The numbers
// with an explicit byte order neither write nor remove a mark.
#pragma once

#include "brenvo/Export.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform BRENVO_EXPORT {

// The encoding numbers the library's text operations take (Tool+TextFile.h).
enum StringEncoding : quint64 {
    asciiStringEncoding = 1,
    japaneseEucStringEncoding = 3,
    utf8StringEncoding = 4,
    isoLatin1StringEncoding = 5,
    shiftJisStringEncoding = 8,
    isoLatin2StringEncoding = 9,
    utf16StringEncoding = 10,
    windowsCP1251StringEncoding = 11,
    windowsCP1252StringEncoding = 12,
    windowsCP1253StringEncoding = 13,
    windowsCP1254StringEncoding = 14,
    windowsCP1250StringEncoding = 15,
    iso2022JpStringEncoding = 21,
    macOSRomanStringEncoding = 30,
    utf16BigEndianStringEncoding = 0x90000100,
    utf16LittleEndianStringEncoding = 0x94000100,
    utf32StringEncoding = 0x8C000100,
    utf32BigEndianStringEncoding = 0x98000100,
    utf32LittleEndianStringEncoding = 0x9C000100,
};

// Whether encodeText starts the bytes of UTF-16 (10) and UTF-32 (0x8C000100) with a byte-order
// mark. Text added to the end of a file leaves it out: a second mark inside the file would read
// back as a stray U+FEFF. Left changes nothing for the other numbers.
enum class ByteOrderMark { Written, Left };

// True for the numbers above, the encodings this build converts.
[[nodiscard]] bool isSupportedEncoding(quint64 encoding);

// The bytes of text in the encoding. Lossy: every character the encoding cannot represent, and
// every unpaired surrogate, is written as one "?". Nullopt only for an unsupported number.
[[nodiscard]] std::optional<QByteArray> encodeText(const QString& text, quint64 encoding,
                                                   ByteOrderMark mark = ByteOrderMark::Written);

// The text of bytes in the encoding; null when the bytes are not valid in it (also a sequence
// cut short at the end) or the number is unsupported. No bytes give an empty text, not null.
[[nodiscard]] QString decodeText(const QByteArray& bytes, quint64 encoding);

}  // namespace platform
