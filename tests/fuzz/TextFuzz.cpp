// Fuzz target: replacement, line ends and CSV splitting against plain reference versions that
// walk the text one code unit at a time. The input is UTF-8 text: the subject, then NUL and the
// search text, then NUL and the replacement.
#include "FuzzCheck.h"

#include "platform/system/Log.h"
#include "text/BrenvoCsv.h"
#include "text/BrenvoReplace.h"

#include <QStringList>

namespace {

bool startsAt(const QString& text, qsizetype at, const QString& key)
{
    return QStringView(text).sliced(at).startsWith(key, Qt::CaseSensitive);
}

QString referenceReplace(const QString& subject, const QString& search, const QString& withString)
{
    QString result;
    qsizetype at = 0;
    while (at < subject.size()) {
        if (!search.isEmpty() && startsAt(subject, at, search)) {
            result += withString;
            at += search.size();
        } else {
            result += subject[at++];
        }
    }
    return result;
}

// Every line end (CR LF, CR or LF) as lineEnd.
QString referenceLineEnds(const QString& subject, const QString& lineEnd)
{
    QString result;
    for (qsizetype at = 0; at < subject.size(); ++at) {
        const QChar c = subject[at];
        if (c == u'\r' && at + 1 < subject.size() && subject[at + 1] == u'\n')
            ++at;
        result += c == u'\r' || c == u'\n' ? lineEnd : QString(c);
    }
    return result;
}

// The fields as the CSV header describes them: quote marks pair up and are dropped, a comma
// inside a pair belongs to its field, an unmatched last quote mark is dropped and changes nothing,
// and the placeholder text reads as a comma.
QStringList referenceCsv(const QString& subject)
{
    const QString placeholder = QStringLiteral("<$_work_comma_$>");
    const qsizetype quotes = subject.count(u'"');
    qsizetype quotesSeen = 0;
    bool quoted = false;
    QString joined;
    for (const QChar c : subject) {
        if (c == u'"') {
            ++quotesSeen;
            if (quotes % 2 == 0 || quotesSeen < quotes)
                quoted = !quoted;
            continue;
        }
        joined += quoted && c == u',' ? placeholder : QString(c);
    }
    QStringList fields;
    QString field;
    for (const QChar c : joined) {
        if (c == u',') {
            fields.append(referenceReplace(field, placeholder, QStringLiteral(",")));
            field.clear();
        } else {
            field += c;
        }
    }
    fields.append(referenceReplace(field, placeholder, QStringLiteral(",")));
    return fields;
}

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString referenceTrim(const QString& field)
{
    qsizetype begin = 0;
    qsizetype end = field.size();
    while (begin < end && isBlank(field[begin]))
        ++begin;
    while (end > begin && isBlank(field[end - 1]))
        --end;
    return field.mid(begin, end - begin);
}

// The library's empty results are empty texts, never null ones.
bool sameText(const QString& got, const QString& expected)
{
    return got == expected && !got.isNull();
}

bool sameFields(const std::optional<QStringList>& got, const QStringList& expected)
{
    if (!got || got->size() != expected.size())
        return false;
    for (qsizetype index = 0; index < expected.size(); ++index) {
        if (!sameText(got->at(index), expected.at(index)))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList parts = input.split(QChar(u'\0'));
    const QString subject = parts.at(0).isNull() ? QStringLiteral("") : parts.at(0);
    const QString search = parts.value(1);
    const QString withString = parts.value(2);

    const QString original = subject;
    fuzzing::check(sameText(BrenvoReplace::replaceOfString(subject, search, withString),
                            referenceReplace(subject, search, withString)),
                   "replaceOfString differs from the reference");
    fuzzing::check(sameText(BrenvoReplace::deleteString(subject, search), referenceReplace(subject, search, {})),
                   "deleteString differs from the reference");
    fuzzing::check(sameText(BrenvoReplace::convertLineFeedCodeToCRLF(subject), referenceLineEnds(subject, QStringLiteral("\r\n"))),
                   "convertLineFeedCodeToCRLF differs from the reference");
    fuzzing::check(sameText(BrenvoReplace::convertLineFeedCodeToLF(subject), referenceLineEnds(subject, QStringLiteral("\n"))),
                   "convertLineFeedCodeToLF differs from the reference");
    fuzzing::check(sameText(BrenvoReplace::convertLineFeedCodeToCR(subject), referenceLineEnds(subject, QStringLiteral("\r"))),
                   "convertLineFeedCodeToCR differs from the reference");
    fuzzing::check(sameText(BrenvoReplace::deleteLineFeedCode(subject), referenceLineEnds(subject, QStringLiteral(""))),
                   "deleteLineFeedCode differs from the reference");

    const QStringList expectedFields = referenceCsv(subject);
    {
        const platform::LogCapture logged;
        fuzzing::check(sameFields(BrenvoCsv::csvStringSeparate(subject), expectedFields),
                       "csvStringSeparate differs from the reference");
        // An unmatched quote mark is logged once, with the subject.
        const QStringList expectedLog = subject.count(u'"') % 2 == 0
                                            ? QStringList{}
                                            : QStringList{QStringLiteral("CsvStringError!! DQ-NG  --- ") + subject};
        fuzzing::check(logged.messages() == expectedLog, "csvStringSeparate logged something else");
    }
    QStringList trimmedFields;
    for (const QString& field : expectedFields)
        trimmedFields.append(referenceTrim(field));
    fuzzing::check(sameFields(BrenvoCsv::csvStringSeparateAndTrim(subject), trimmedFields),
                   "csvStringSeparateAndTrim differs from the reference");
    fuzzing::check(subject == original && subject.isNull() == original.isNull(), "an operation changed its subject");
    return 0;
}
