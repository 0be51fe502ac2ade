// Replacement and the line-end and extraction operations built on it.
#include "text/BrenvoReplace.h"

#include "platform/system/EmptyText.h"

#include <QStringMatcher>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <utility>

namespace BrenvoReplace BRENVO_EXPORT {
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

// Finds the occurrences after the first: a single character with Qt's vectorised character
// search, a longer text with one matcher whose skip table is built once for the whole pass.
class OccurrenceFinder {
public:
    OccurrenceFinder(const QString& subject, const QString& search)
        : subject_(subject), character_(search.front()), single_(search.size() == 1)
    {
        if (!single_)
            matcher_.setPattern(search);
    }

    [[nodiscard]] qsizetype next(qsizetype from) const
    {
        return single_ ? subject_.indexOf(character_, from) : matcher_.indexIn(subject_, from);
    }

private:
    QStringView subject_;
    QChar character_;
    bool single_;
    QStringMatcher matcher_;
};

// Copies count code units. Chunks between occurrences are mostly a few units long, where the
// call into the library's memcpy costs more than the copy; fixed-size, overlapping copies of
// the head and the tail are inlined instead.
void copyCodeUnits(QChar* to, const QChar* from, qsizetype count)
{
    constexpr auto unit = static_cast<qsizetype>(sizeof(QChar));
    if (count > 16) {
        std::memcpy(to, from, static_cast<size_t>(count * unit));
    } else if (count >= 8) {
        std::memcpy(to, from, 8 * unit);
        std::memcpy(to + count - 8, from + count - 8, 8 * unit);
    } else if (count >= 4) {
        std::memcpy(to, from, 4 * unit);
        std::memcpy(to + count - 4, from + count - 4, 4 * unit);
    } else if (count >= 2) {
        std::memcpy(to, from, 2 * unit);
        std::memcpy(to + count - 2, from + count - 2, 2 * unit);
    } else if (count == 1) {
        *to = *from;
    }
}

// The result written through a raw pointer, chunk by chunk: appending to a QString checks for
// sharing and capacity on every call, which costs more than the copy of a short chunk.
class ResultBuffer {
public:
    // A result that does not grow fits in the subject's length; one that grows starts an eighth
    // longer and then grows by half each time it is full.
    ResultBuffer(qsizetype subjectLength, bool grows) : capacity_(subjectLength + (grows ? subjectLength / 8 + 16 : 0))
    {
        text_.resize(capacity_);
        data_ = text_.data();
    }

    void append(const QChar* chunk, qsizetype length)
    {
        if (length == 0)
            return;
        if (length > capacity_ - size_) {
            capacity_ = std::max(size_ + length, capacity_ + capacity_ / 2);
            text_.resize(capacity_);
            data_ = text_.data();
        }
        copyCodeUnits(data_ + size_, chunk, length);
        size_ += length;
    }

    QString take()
    {
        text_.resize(size_);
        if (size_ == 0)
            return platform::emptyText();
        // Do not keep a buffer that most of the subject was deleted from.
        if (size_ < capacity_ / 2)
            text_.squeeze();
        return std::move(text_);
    }

private:
    QString text_;
    QChar* data_ = nullptr;
    qsizetype capacity_ = 0;
    qsizetype size_ = 0;
};

}  // namespace

QString replaceOfString(const QString& subject, const QString& search, const QString& withString)
{
    if (subject.isNull())
        return {};
    const qsizetype first = firstOccurrence(subject, search);
    if (first < 0)
        return subject;

    const OccurrenceFinder finder(subject, search);
    if (withString.size() == search.size()) {
        // Nothing moves: one bulk copy of the subject, then each occurrence overwritten in place.
        QString result(subject.constData(), subject.size());
        QChar* const data = result.data();
        for (qsizetype found = first; found >= 0; found = finder.next(found + search.size()))
            copyCodeUnits(data + found, withString.constData(), withString.size());
        return result;
    }

    ResultBuffer result(subject.size(), withString.size() > search.size());
    const QChar* const source = subject.constData();
    qsizetype rest = 0;
    for (qsizetype found = first; found >= 0; found = finder.next(rest)) {
        result.append(source + rest, found - rest);
        result.append(withString.constData(), withString.size());
        rest = found + search.size();
    }
    result.append(source + rest, subject.size() - rest);
    return result.take();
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
