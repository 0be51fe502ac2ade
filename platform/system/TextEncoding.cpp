// Text to bytes and back through glibc's iconv, with the machine's UTF-16 on the text side.
#include "platform/system/TextEncoding.h"

#include "platform/system/EmptyText.h"
#include "platform/system/TextDecoding.h"

#include <QSysInfo>

#include <array>
#include <cerrno>
#include <utility>

#include <iconv.h>

namespace platform BRENVO_EXPORT {
namespace {

// QString's own units, so the text side needs no copy; also the order of the marked encodings.
constexpr const char* machineUtf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
constexpr const char* machineUtf32 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-32LE" : "UTF-32BE";

const char* iconvName(quint64 encoding)
{
    switch (encoding) {
    case asciiStringEncoding: return "ASCII";
    case japaneseEucStringEncoding: return "EUC-JP-MS";
    case utf8StringEncoding: return "UTF-8";
    case isoLatin1StringEncoding: return "ISO-8859-1";
    case shiftJisStringEncoding: return "CP932";
    case isoLatin2StringEncoding: return "ISO-8859-2";
    case utf16StringEncoding: return "UTF-16";
    case windowsCP1251StringEncoding: return "CP1251";
    case windowsCP1252StringEncoding: return "CP1252";
    case windowsCP1253StringEncoding: return "CP1253";
    case windowsCP1254StringEncoding: return "CP1254";
    case windowsCP1250StringEncoding: return "CP1250";
    case iso2022JpStringEncoding: return "ISO-2022-JP";
    case macOSRomanStringEncoding: return "MACINTOSH";
    case utf16BigEndianStringEncoding: return "UTF-16BE";
    case utf16LittleEndianStringEncoding: return "UTF-16LE";
    case utf32StringEncoding: return "UTF-32";
    case utf32BigEndianStringEncoding: return "UTF-32BE";
    case utf32LittleEndianStringEncoding: return "UTF-32LE";
    default: return nullptr;
    }
}

// Code page 932's forms of the characters that JIS X 0208 maps to other code points.
constexpr std::array<std::pair<char16_t, char16_t>, 6> cp932ToJis{{
    {u'\uFF5E', u'\u301C'},  // FULLWIDTH TILDE -> WAVE DASH
    {u'\uFF0D', u'\u2212'},  // FULLWIDTH HYPHEN-MINUS -> MINUS SIGN
    {u'\u2225', u'\u2016'},  // PARALLEL TO -> DOUBLE VERTICAL LINE
    {u'\uFFE0', u'\u00A2'},  // FULLWIDTH CENT SIGN -> CENT SIGN
    {u'\uFFE1', u'\u00A3'},  // FULLWIDTH POUND SIGN -> POUND SIGN
    {u'\uFFE2', u'\u00AC'},  // FULLWIDTH NOT SIGN -> NOT SIGN
}};

// The text as ISO-2022-JP can take it: the code-page-932 forms folded onto their JIS cells, and
// the escape character, which iconv passes through unchanged although in these bytes it switches
// the character set ("\x1b$B" starts JIS X 0208), replaced by "?" as the encoding cannot hold it.
QString foldedToJis(QString text)
{
    for (QChar& unit : text) {
        if (unit == u'\x1b') {
            unit = u'?';
            continue;
        }
        for (const auto& [from, to] : cp932ToJis) {
            if (unit.unicode() == from) {
                unit = QChar(to);
                break;
            }
        }
    }
    return text;
}

// Owns one conversion descriptor.
class Converter {
public:
    Converter(const char* to, const char* from) : descriptor_(::iconv_open(to, from)) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter()
    {
        if (isOpen())
            ::iconv_close(descriptor_);
    }

    [[nodiscard]] bool isOpen() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }
    [[nodiscard]] iconv_t get() const { return descriptor_; }

private:
    iconv_t descriptor_;
};

// An output buffer that iconv writes into and that grows when iconv runs out of room.
class Output {
public:
    explicit Output(qsizetype expected) { bytes_.resize(qMax<qsizetype>(expected, 64)); }

    char** cursor() { return &cursor_; }
    size_t* room() { return &room_; }

    void prepare()
    {
        if (cursor_ == nullptr) {
            cursor_ = bytes_.data();
            room_ = static_cast<size_t>(bytes_.size());
        }
    }

    void grow()
    {
        const qsizetype used = cursor_ - bytes_.data();
        bytes_.resize(bytes_.size() * 2);
        cursor_ = bytes_.data() + used;
        room_ = static_cast<size_t>(bytes_.size() - used);
    }

    QByteArray take()
    {
        bytes_.resize(cursor_ - bytes_.data());
        return std::move(bytes_);
    }

private:
    QByteArray bytes_;
    char* cursor_ = nullptr;
    size_t room_ = 0;
};

// Runs input through the converter into output, growing it as needed. Stops at a unit the
// converter rejects (errno EILSEQ, or EINVAL for a sequence cut short) and answers false with the
// input left at that unit; answers true when all input is converted.
bool convert(const Converter& converter, char** input, size_t* inputLeft, Output& output)
{
    output.prepare();
    for (;;) {
        if (::iconv(converter.get(), input, inputLeft, output.cursor(), output.room()) != static_cast<size_t>(-1))
            return true;
        if (errno != E2BIG)
            return false;
        output.grow();
    }
}

// Ends the output in the encoding's initial state (for ISO-2022-JP, the ASCII state).
void finish(const Converter& converter, Output& output)
{
    output.prepare();
    while (::iconv(converter.get(), nullptr, nullptr, output.cursor(), output.room()) == static_cast<size_t>(-1)
           && errno == E2BIG)
        output.grow();
}

}  // namespace

bool isSupportedEncoding(quint64 encoding)
{
    return iconvName(encoding) != nullptr;
}

std::optional<QByteArray> encodeText(const QString& text, quint64 encoding, ByteOrderMark mark)
{
    const char* name = iconvName(encoding);
    if (name == nullptr)
        return std::nullopt;
    // The marked encodings write the machine's order, so without the mark they are that order.
    if (mark == ByteOrderMark::Left && encoding == utf16StringEncoding)
        name = machineUtf16;
    else if (mark == ByteOrderMark::Left && encoding == utf32StringEncoding)
        name = machineUtf32;
    Converter converter(name, machineUtf16);
    if (!converter.isOpen())
        return std::nullopt;

    const QString source = encoding == iso2022JpStringEncoding ? foldedToJis(text) : text;
    char* input = reinterpret_cast<char*>(const_cast<QChar*>(source.constData()));
    size_t inputLeft = static_cast<size_t>(source.size()) * sizeof(char16_t);
    Output output(source.size() * 4);

    char16_t question = u'?';
    while (!convert(converter, &input, &inputLeft, output)) {
        // The rejected unit is a character the encoding lacks, or an unpaired surrogate: write
        // one "?" for it (through the converter, so a shifted state is left properly) and go on.
        char* substitute = reinterpret_cast<char*>(&question);
        size_t substituteLeft = sizeof question;
        if (!convert(converter, &substitute, &substituteLeft, output))
            return std::nullopt;
        const auto* unit = reinterpret_cast<const char16_t*>(input);
        const bool wholePair = inputLeft >= 4 && QChar::isHighSurrogate(unit[0]) && QChar::isLowSurrogate(unit[1]);
        const size_t skipped = wholePair ? 4 : 2;
        input += skipped;
        inputLeft -= qMin(inputLeft, skipped);
    }
    finish(converter, output);
    return output.take();
}

QString decodeText(const QByteArray& bytes, quint64 encoding)
{
    // UTF-8 goes through the project's strict decoder, so every UTF-8 reader agrees.
    if (encoding == utf8StringEncoding)
        return decodeUtf8(bytes);
    const char* name = iconvName(encoding);
    if (name == nullptr)
        return {};
    if (bytes.isEmpty())
        return emptyText();
    Converter converter(machineUtf16, name);
    if (!converter.isOpen())
        return {};

    char* input = const_cast<char*>(bytes.constData());
    size_t inputLeft = static_cast<size_t>(bytes.size());
    Output output(bytes.size() * 2 + 16);
    if (!convert(converter, &input, &inputLeft, output))
        return {};
    finish(converter, output);
    const QByteArray units = output.take();
    if (units.isEmpty())
        return emptyText();
    return QString(reinterpret_cast<const QChar*>(units.constData()), units.size() / 2);
}

}  // namespace platform
