// Fuzz target: the property-list reader. The input is the XML text (UTF-8); whatever value it
// reads is written out again by a plain writer and must read back as the same value.
#include "FuzzCheck.h"

#include "platform/system/PropertyList.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <cstring>

namespace {

// Makes text fit to stand between tags. Each character is looked at once, so the ampersand of an
// entity just added is not escaped again: "a<b&" becomes "a&lt;b&amp;".
QString escaped(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        // A raw CR would be read back as a line feed.
        case u'\r': out += QStringLiteral("&#13;"); break;
        default: out += c;
        }
    }
    return out;
}

// Writes one value as an element, calling itself for what dictionaries and arrays hold. It gives
// no XML header and no plist element; the caller adds those around the outermost value.
QString written(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QString out = QStringLiteral("<dict>");
        const QVariantMap map = value.toMap();
        // Keys are free text like strings, so they need the same escaping.
        for (auto entry = map.begin(); entry != map.end(); ++entry)
            out += QStringLiteral("<key>") + escaped(entry.key()) + QStringLiteral("</key>") + written(entry.value());
        return out + QStringLiteral("</dict>");
    }
    case QMetaType::QVariantList: {
        QString out = QStringLiteral("<array>");
        for (const QVariant& item : value.toList())
            out += written(item);
        return out + QStringLiteral("</array>");
    }
    case QMetaType::QString:
        return QStringLiteral("<string>") + escaped(value.toString()) + QStringLiteral("</string>");
    case QMetaType::LongLong:
        return QStringLiteral("<integer>") + QString::number(value.toLongLong()) + QStringLiteral("</integer>");
    case QMetaType::Double:
        // Seventeen significant digits are enough to get the same double back: 0.1 is written as
        // 0.10000000000000001.
        return QStringLiteral("<real>") + QString::number(value.toDouble(), 'g', 17) + QStringLiteral("</real>");
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("<true/>") : QStringLiteral("<false/>");
    case QMetaType::QDateTime:
        // With milliseconds, since a plain ISO date would drop them and the value would read back
        // changed.
        return QStringLiteral("<date>") + value.toDateTime().toString(Qt::ISODateWithMs) + QStringLiteral("</date>");
    case QMetaType::QByteArray:
        return QStringLiteral("<data>") + QString::fromLatin1(value.toByteArray().toBase64()) + QStringLiteral("</data>");
    default:
        // The check ends the program, so the return below only satisfies the compiler. A new type
        // from the reader needs a case here.
        fuzzing::check(false, "the reader gave a type the header does not name");
        return {};
    }
}

// Stricter than comparing the variants directly: the types must match first, so an integer 1 and a
// real 1 differ, and containers are walked so that the rule for doubles holds at every depth.
bool same(const QVariant& a, const QVariant& b)
{
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap left = a.toMap();
        const QVariantMap right = b.toMap();
        // Equal key lists ensure that each lookup below finds a real entry, not the invalid
        // variant that value() gives for a missing key.
        if (left.keys() != right.keys())
            return false;
        for (auto entry = left.begin(); entry != left.end(); ++entry) {
            if (!same(entry.value(), right.value(entry.key())))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList left = a.toList();
        const QVariantList right = b.toList();
        // Checked first, so that the shared index stays within both lists.
        if (left.size() != right.size())
            return false;
        for (qsizetype index = 0; index < left.size(); ++index) {
            if (!same(left[index], right[index]))
                return false;
        }
        return true;
    }
    case QMetaType::Double: {
        const double left = a.toDouble();
        const double right = b.toDouble();
        // NaN is unequal to itself, so two NaNs are accepted explicitly. Otherwise the bytes
        // decide, which tells -0.0 from 0.0, a difference that == would hide.
        return (std::isnan(left) && std::isnan(right)) || std::memcmp(&left, &right, sizeof left) == 0;
    }
    default:
        return a == b;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Malformed UTF-8 does not stop the run: it turns into replacement characters, and the reader
    // gets the text all the same.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QVariant> value = platform::parsePropertyList(text);
    // A refused text is a normal outcome, since most random input is no property list. Only what
    // the reader accepts is put to the test.
    if (!value)
        return 0;
    const QString document = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">") +
                             written(*value) + QStringLiteral("</plist>\n");
    const std::optional<QVariant> again = platform::parsePropertyList(document);
    // Checked before the comparison, which dereferences the second result.
    fuzzing::check(again.has_value(), "a value the reader gave does not read back once written");
    fuzzing::check(same(*value, *again), "a value the reader gave reads back as another");
    return 0;
}
