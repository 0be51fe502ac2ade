// A recursive reader over QXmlStreamReader for the XML property-list format.
#include "platform/system/PropertyList.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>

#include <limits>

namespace platform BRENVO_EXPORT {
namespace {

// Deeper nesting than any real list has; stops a hostile document from exhausting the stack.
constexpr int maximumDepth = 512;

// Walks the XML once, front to back, so one instance reads one document. Each read method starts
// with its value's start element current and, on success, leaves the matching end element current,
// which lets nextElement() step on to the sibling. A nullopt at any depth is passed straight up,
// so no partial value comes out.
class PropertyListReader {
public:
    explicit PropertyListReader(const QString& text) : xml_(text) {}

    std::optional<QVariant> document()
    {
        if (!nextElement() || xml_.name() != u"plist")
            return std::nullopt;
        if (!nextElement())
            return std::nullopt;
        std::optional<QVariant> value = readValue(0);
        // After the value only </plist> and the end of the document may come.
        if (!value || nextElement() || xml_.hasError() || xml_.tokenType() != QXmlStreamReader::EndElement)
            return std::nullopt;
        // Reading on to the end also brings out XML errors that lie after the closing plist tag.
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement() || (xml_.isCharacters() && !xml_.isWhitespace()))
                return std::nullopt;
        }
        if (xml_.hasError())
            return std::nullopt;
        return value;
    }

private:
    // Moves to the next start element; false at an end element, the end or an error. Text
    // between elements must be blank.
    bool nextElement()
    {
        // False covers a proper end, stray text and broken XML alike, so callers that accept an
        // end check afterwards that the current token is EndElement.
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                if (!xml_.isWhitespace())
                    return false;
                break;
            default:
                break;
            }
        }
        return false;
    }

    // Reads the value whose start element is current, up to its end element.
    std::optional<QVariant> readValue(int depth)
    {
        // The top value has depth 0 and each container adds 1: a value inside 512 containers is
        // still read, one inside 513 is refused.
        if (depth > maximumDepth)
            return std::nullopt;
        const QStringView name = xml_.name();
        if (name == u"dict")
            return readDict(depth);
        if (name == u"array")
            return readArray(depth);
        if (name == u"true" || name == u"false") {
            const bool value = name == u"true";
            // An empty-element tag is reported as a start and then an end, so the next element
            // event must be that end; a child or text fails.
            if (nextElement() || xml_.tokenType() != QXmlStreamReader::EndElement)
                return std::nullopt;
            return QVariant(value);
        }
        // A copy, because readElementText() moves the reader on and the view in name does not
        // outlive that.
        const QString element = name.toString();
        const QString text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError())
            return std::nullopt;
        if (element == u"string")
            return QVariant(text);
        if (element == u"integer") {
            bool ok = false;
            // Base 10 only: " 42 " gives 42, while empty text, 0x2A and 9223372036854775808, one
            // past the largest qint64, fail.
            const qint64 value = text.trimmed().toLongLong(&ok);
            return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
        }
        if (element == u"real") {
            bool ok = false;
            const double value = text.trimmed().toDouble(&ok);
            return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
        }
        if (element == u"date") {
            QDateTime value = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            if (!value.isValid())
                return std::nullopt;
            // An offset in the text is folded in: 12:00+02:00 comes back as 10:00 UTC.
            return QVariant(value.toUTC());
        }
        if (element == u"data") {
            const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return std::nullopt;
            return QVariant(*decoded);
        }
        return std::nullopt;
    }

    std::optional<QVariant> readDict(int depth)
    {
        QVariantMap map;
        while (nextElement()) {
            if (xml_.name() != u"key")
                return std::nullopt;
            const QString key = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            // A key without a value fails here: the dict's end tag comes next, so nextElement() is
            // false.
            if (xml_.hasError() || !nextElement())
                return std::nullopt;
            std::optional<QVariant> value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            // A repeated key keeps its last value, and the map orders its entries by key, not as
            // written.
            map.insert(key, *value);
        }
        if (xml_.hasError() || xml_.tokenType() != QXmlStreamReader::EndElement)
            return std::nullopt;
        return QVariant(map);
    }

    std::optional<QVariant> readArray(int depth)
    {
        QVariantList list;
        while (nextElement()) {
            std::optional<QVariant> value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            // A nested array is wrapped in one QVariant, so it is appended as a single element and
            // not spliced in.
            list.append(*value);
        }
        if (xml_.hasError() || xml_.tokenType() != QXmlStreamReader::EndElement)
            return std::nullopt;
        return QVariant(list);
    }

    QXmlStreamReader xml_;
};

}  // namespace

std::optional<QVariant> parsePropertyList(const QString& text)
{
    // An empty text that is not null passes this check and fails in document(), which finds no
    // first element.
    if (text.isNull())
        return std::nullopt;
    return PropertyListReader(text).document();
}

}  // namespace platform
