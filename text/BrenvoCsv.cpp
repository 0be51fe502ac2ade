// CSV line splitting in three passes: hide quoted commas, split, restore them.
#include "text/BrenvoCsv.h"

#include "platform/EmptyText.h"
#include "platform/Log.h"
#include "text/BrenvoReplace.h"
#include "text/Whitespace.h"

#include <QStringView>

#include <utility>

namespace BrenvoCsv {
namespace {

const QString comma = QStringLiteral(",");
const QString protectedComma = QStringLiteral("<$_work_comma_$>");
constexpr QChar quoteMark = u'"';

// The subject with its quote marks removed and every comma between a pair of them hidden.
QString joinQuotedParts(const QString& subject)
{
    const QStringView text(subject);
    QString joined;
    joined.reserve(subject.size());
    qsizetype rest = 0;
    while (true) {
        const qsizetype opening = text.indexOf(quoteMark, rest);
        if (opening < 0) {
            joined.append(text.sliced(rest));
            break;
        }
        joined.append(text.sliced(rest, opening - rest));
        rest = opening + 1;
        const qsizetype closing = text.indexOf(quoteMark, rest);
        if (closing < 0) {
            // No quote mark follows, so the loop ends on the next round and this is logged once.
            platform::log(QStringLiteral("CsvStringError!! DQ-NG  --- ") + subject);
            continue;
        }
        const QStringView quoted = text.sliced(rest, closing - rest);
        if (quoted.contains(u','))
            joined.append(BrenvoReplace::replaceOfString(quoted.toString(), comma, protectedComma));
        else
            joined.append(quoted);
        rest = closing + 1;
    }
    return joined;
}

QString trimBlanks(const QString& field)
{
    qsizetype begin = 0;
    qsizetype end = field.size();
    while (begin < end && BrenvoText::isBlank(field[begin]))
        ++begin;
    while (end > begin && BrenvoText::isBlank(field[end - 1]))
        --end;
    if (begin == end)
        return platform::emptyText();
    return field.sliced(begin, end - begin);
}

}  // namespace

std::optional<QStringList> csvStringSeparate(const QString& subject)
{
    if (subject.isNull())
        return std::nullopt;
    const QString joined = joinQuotedParts(subject);
    const QStringView text(joined);
    QStringList fields;
    // The placeholder holds no comma, so each one lies inside a single field; finding them in the
    // joined text as the split goes keeps the restore pass to one scan of the line.
    qsizetype placeholder = text.indexOf(protectedComma);
    qsizetype fieldStart = 0;
    while (true) {
        qsizetype fieldEnd = text.indexOf(u',', fieldStart);
        if (fieldEnd < 0)
            fieldEnd = text.size();
        QString field = fieldEnd > fieldStart ? text.sliced(fieldStart, fieldEnd - fieldStart).toString() : platform::emptyText();
        if (placeholder >= 0 && placeholder < fieldEnd) {
            field = BrenvoReplace::replaceOfString(field, protectedComma, comma);
            placeholder = text.indexOf(protectedComma, fieldEnd);
        }
        fields.append(std::move(field));
        if (fieldEnd == text.size())
            return fields;
        fieldStart = fieldEnd + 1;
    }
}

std::optional<QStringList> csvStringSeparateAndTrim(const QString& subject)
{
    std::optional<QStringList> fields = csvStringSeparate(subject);
    if (!fields)
        return std::nullopt;
    for (QString& field : *fields)
        field = trimBlanks(field);
    return fields;
}

}  // namespace BrenvoCsv
