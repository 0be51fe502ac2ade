// Digit, date-time and containment tests on a subject text.
#include "text/BrenvoTool.h"

#include "platform/system/EmptyText.h"
#include "text/BrenvoReplace.h"
#include "text/LeadingInteger.h"

#include <QStringView>

namespace BrenvoTool BRENVO_EXPORT {
namespace {

using BrenvoText::leadingInteger;

// The sum of the field lengths in fieldsInRange, 4 + 5 * 2; the table there and this length have
// to change together.
constexpr qsizetype dateTimeLength = 14;

// The six fields of a filtered text of dateTimeLength code units lie within their ranges.
bool fieldsInRange(QStringView filtered)
{
    struct Field {
        qsizetype position;
        qsizetype length;
        int lowest;
        int highest;
    };
    static constexpr Field fields[] = {
        {0, 4, 1, 9999}, {4, 2, 1, 12}, {6, 2, 1, 31}, {8, 2, 0, 23}, {10, 2, 0, 59}, {12, 2, 0, 59},
    };
    // Slicing first keeps a number from running into the next field: "20130405123000" is read as
    // 2013, 4, 5, 12, 30 and 0.
    for (const Field& field : fields) {
        const int value = leadingInteger(filtered.sliced(field.position, field.length));
        if (value < field.lowest || value > field.highest)
            return false;
    }
    return true;
}

bool isFilteredDateTime(const QString& filtered)
{
    // The length is tested first because the slices in fieldsInRange must lie inside the text.
    return filtered.size() == dateTimeLength && fieldsInRange(filtered);
}

}  // namespace

bool isDigit(const QString& subject)
{
    // Without this test the loop would run zero times and an empty subject would pass.
    if (subject.isEmpty())
        return false;
    for (const QChar character : subject) {
        if (character < u'0' || character > u'9')
            return false;
    }
    return true;
}

QString dateTimeStrFilter(const QString& subject)
{
    // Each pass removes a different character, so their order does not matter, and a null subject
    // stays null throughout. "2013/04/05 12:30:00" becomes "20130405123000".
    const QString empty = platform::emptyText();
    QString text = BrenvoReplace::replaceOfString(subject, QStringLiteral("/"), empty);
    text = BrenvoReplace::replaceOfString(text, QStringLiteral("."), empty);
    text = BrenvoReplace::replaceOfString(text, QStringLiteral(" "), empty);
    return BrenvoReplace::replaceOfString(text, QStringLiteral(":"), empty);
}

bool isDateTimeStr(const QString& subject)
{
    if (subject.isNull())
        return false;
    return isFilteredDateTime(dateTimeStrFilter(subject));
}

bool isOverCheckWithDateTimeStr(const QString& subject, const QString& other)
{
    if (subject.isNull() || other.isNull())
        return false;
    const QString mine = dateTimeStrFilter(subject);
    const QString theirs = dateTimeStrFilter(other);
    if (!isFilteredDateTime(mine) || !isFilteredDateTime(theirs))
        return false;
    // Date and time are compared separately because a 14-digit number does not fit a 32-bit int,
    // while 20130405 and 123000 do.
    const int myDate = leadingInteger(QStringView(mine).first(8));
    const int theirDate = leadingInteger(QStringView(theirs).first(8));
    if (myDate != theirDate)
        return myDate < theirDate;
    // Reached only when the dates are equal; equal times give false.
    return leadingInteger(QStringView(mine).sliced(8)) < leadingInteger(QStringView(theirs).sliced(8));
}

bool contains(const QString& subject, const QString& text)
{
    // Qt finds an empty text in every string, so that case is settled here.
    if (subject.isNull() || text.isEmpty())
        return false;
    return subject.contains(text, Qt::CaseSensitive);
}

}  // namespace BrenvoTool
