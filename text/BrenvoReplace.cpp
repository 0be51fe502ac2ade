// Replacement and the line-end and extraction operations built on it.
#include "text/BrenvoReplace.h"

#include "platform/TextDecoding.h"

#include <QStringView>

namespace BrenvoReplace {
namespace {

const QString carriageReturn = QStringLiteral("\r");
const QString lineFeed = QStringLiteral("\n");
const QString carriageReturnLineFeed = QStringLiteral("\r\n");

// The first occurrence of key in subject, or -1; an empty key is never found (Qt finds it at 0).
qsizetype firstOccurrence(const QString& subject, const QString& key)
{
    if (key.isEmpty())
        return -1;
    return subject.indexOf(key, 0, Qt::CaseSensitive);
}

}  // namespace

QString replaceOfString(const QString& subject, const QString& search, const QString& withString)
{
    if (subject.isNull())
        return {};
    qsizetype found = firstOccurrence(subject, search);
    if (found < 0)
        return subject;

    const QStringView text(subject);
    const qsizetype searchLength = search.size();
    QString result;
    // The result is at least as long as the subject when the replacement does not shrink it; a
    // longer replacement grows it geometrically from there rather than through a counting pass.
    result.reserve(subject.size() + (withString.size() > searchLength ? subject.size() / 8 : 0));
    qsizetype rest = 0;
    while (found >= 0) {
        result.append(text.sliced(rest, found - rest));
        result.append(withString);
        rest = found + searchLength;
        found = subject.indexOf(search, rest, Qt::CaseSensitive);
    }
    result.append(text.sliced(rest));
    if (result.isNull())
        return platform::emptyText();
    return result;
}

QString deleteString(const QString& subject, const QString& text)
{
    return replaceOfString(subject, text, platform::emptyText());
}

QString convertLineFeedCodeToCRLF(const QString& subject)
{
    QString text = replaceOfString(subject, carriageReturnLineFeed, lineFeed);
    text = replaceOfString(text, carriageReturn, lineFeed);
    return replaceOfString(text, lineFeed, carriageReturnLineFeed);
}

QString convertLineFeedCodeToLF(const QString& subject)
{
    const QString text = replaceOfString(subject, carriageReturnLineFeed, lineFeed);
    return replaceOfString(text, carriageReturn, lineFeed);
}

QString convertLineFeedCodeToCR(const QString& subject)
{
    const QString text = replaceOfString(subject, carriageReturnLineFeed, carriageReturn);
    return replaceOfString(text, lineFeed, carriageReturn);
}

QString deleteLineFeedCode(const QString& subject)
{
    const QString text = deleteString(subject, carriageReturn);
    return deleteString(text, lineFeed);
}

QString extractionStartKey(const QString& subject, const QString& startKey, const QString& endKey)
{
    if (subject.isNull())
        return {};
    const qsizetype start = firstOccurrence(subject, startKey);
    const qsizetype end = firstOccurrence(subject, endKey);
    if (start < 0 || end < 0)
        return platform::emptyText();
    // Covers an end key that comes first, one that overlaps the start key, and one right after it.
    const qsizetype extractBegin = start + startKey.size();
    if (end <= extractBegin)
        return platform::emptyText();
    return subject.sliced(extractBegin, end - extractBegin);
}

}  // namespace BrenvoReplace
