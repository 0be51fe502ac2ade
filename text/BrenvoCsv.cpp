// CSV line splitting in one scan of the line.
#include "text/BrenvoCsv.h"

#include "platform/system/EmptyText.h"
#include "platform/system/Log.h"
#include "text/BrenvoReplace.h"
#include "text/Whitespace.h"

#include <QStringView>

#include <utility>

namespace BrenvoCsv BRENVO_EXPORT {
namespace {

const QString comma = QStringLiteral(",");
const QString protectedComma = QStringLiteral("<$_work_comma_$>");
constexpr QChar quoteMark = u'"';

// Builds one field from the pieces of the subject it is made of (the text between quote marks
// and around them). A field of one piece, the usual case, is copied once, when it is taken.
class FieldText {
public:
    explicit FieldText(const QChar* subject) : subject_(subject) {}

    void addPiece(qsizetype begin, qsizetype end)
    {
        if (begin == end)
            return;
        if (!assembled_ && firstBegin_ < 0) {
            firstBegin_ = begin;
            firstEnd_ = end;
            return;
        }
        if (!assembled_) {
            text_ = QString(subject_ + firstBegin_, firstEnd_ - firstBegin_);
            assembled_ = true;
        }
        text_.append(subject_ + begin, end - begin);
    }

    // The field, never null, and a fresh start for the next one.
    QString take()
    {
        QString field;
        if (assembled_)
            field = std::exchange(text_, QString());
        else if (firstBegin_ >= 0)
            field = QString(subject_ + firstBegin_, firstEnd_ - firstBegin_);
        else
            field = platform::emptyText();
        assembled_ = false;
        firstBegin_ = -1;
        return field;
    }

private:
    const QChar* subject_;
    QString text_;
    bool assembled_ = false;
    qsizetype firstBegin_ = -1;
    qsizetype firstEnd_ = -1;
};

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
    if (begin == 0 && end == field.size())
        return field;
    return field.sliced(begin, end - begin);
}

}  // namespace

std::optional<QStringList> csvStringSeparate(const QString& subject)
{
    if (subject.isNull())
        return std::nullopt;
    // Hiding the quoted commas behind the placeholder, splitting the joined text at the other
    // commas and putting the hidden ones back gives exactly what this one scan gives: quote marks
    // pair up in order and are dropped, a comma between a pair stays in its field, every other
    // comma ends one. The placeholder holds no comma and cannot overlap itself, so the only
    // placeholders left to turn into commas are those the subject's own text forms within a field
    // (also across dropped quote marks).
    const QStringView text(subject);
    const qsizetype size = text.size();
    qsizetype unmatchedQuote = -1;
    if (text.count(quoteMark) % 2 == 1) {
        unmatchedQuote = text.lastIndexOf(quoteMark);
        platform::log(QStringLiteral("CsvStringError!! DQ-NG  --- ") + subject);
    }
    const bool mayHoldPlaceholder = text.contains(u'<');

    QStringList fields;
    fields.reserve(text.count(u',') + 1);
    FieldText field(text.data());
    const auto endField = [&] {
        QString taken = field.take();
        if (mayHoldPlaceholder && taken.contains(protectedComma))
            taken = BrenvoReplace::replaceOfString(taken, protectedComma, comma);
        fields.append(std::move(taken));
    };
    qsizetype nextComma = text.indexOf(u',');
    qsizetype nextQuote = text.indexOf(quoteMark);
    qsizetype pieceBegin = 0;
    for (;;) {
        if (nextComma >= 0 && (nextQuote < 0 || nextComma < nextQuote)) {
            field.addPiece(pieceBegin, nextComma);
            endField();
            pieceBegin = nextComma + 1;
            nextComma = text.indexOf(u',', pieceBegin);
            continue;
        }
        if (nextQuote < 0) {
            field.addPiece(pieceBegin, size);
            endField();
            return fields;
        }
        field.addPiece(pieceBegin, nextQuote);
        if (nextQuote == unmatchedQuote) {
            // Dropped, and the commas after it separate fields.
            pieceBegin = nextQuote + 1;
            nextQuote = -1;
            continue;
        }
        const qsizetype closing = text.indexOf(quoteMark, nextQuote + 1);
        field.addPiece(nextQuote + 1, closing);
        pieceBegin = closing + 1;
        nextQuote = text.indexOf(quoteMark, pieceBegin);
        if (nextComma >= 0 && nextComma < pieceBegin)
            nextComma = text.indexOf(u',', pieceBegin);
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
