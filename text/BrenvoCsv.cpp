// CSV line splitting in three passes: hide quoted commas, split, restore them.
#include "text/BrenvoCsv.h"

#include "platform/Log.h"
#include "platform/TextDecoding.h"
#include "text/BrenvoReplace.h"
#include "text/Whitespace.h"

#include <QStringView>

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
    while (begin < end && brenvo_text::isBlank(field[begin]))
        ++begin;
    while (end > begin && brenvo_text::isBlank(field[end - 1]))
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
    QStringList fields = joinQuotedParts(subject).split(comma, Qt::KeepEmptyParts);
    for (QString& field : fields) {
        if (field.isNull())
            field = platform::emptyText();
        else if (field.contains(protectedComma))
            field = BrenvoReplace::replaceOfString(field, protectedComma, comma);
    }
    return fields;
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
