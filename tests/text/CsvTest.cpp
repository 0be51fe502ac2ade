// Tests of CSV line splitting, its log line for an unmatched quote mark, and field trimming.
#include "text/BrenvoCsv.h"

#include "platform/system/Log.h"

#include "text/PrintQString.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

// Runs tables of subjects through the two CSV splitting functions and compares both the fields and
// the log messages. expectCases takes the function as a pointer, so plain splitting and splitting
// with trimming go through the same checks. Null subjects have a test of their own, because
// expectCases demands a result.
const QString unmatchedQuoteLog = u"CsvStringError!! DQ-NG  --- "_qs;

// In the tables, logged is true exactly for the subjects with an odd number of quote marks.
struct CsvCase {
    QString subject;
    QStringList fields;
    bool logged;
};

// Each subject gives its fields, none of them null, and the log line exactly when it is marked.
template <size_t count>
void expectCases(std::optional<QStringList> (*split)(const QString&), const CsvCase (&cases)[count])
{
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.subject.toStdString());
        platform::LogCapture capture;
        const std::optional<QStringList> fields = split(c.subject);
        // A failed ASSERT leaves this helper at once, so the fields are not dereferenced without a
        // value; the remaining rows are then skipped.
        ASSERT_TRUE(fields.has_value());
        EXPECT_EQ(*fields, c.fields);
        // QString compares null and empty as equal, so the comparison above would not notice a
        // null field.
        for (const QString& field : *fields)
            EXPECT_FALSE(field.isNull());
        const QStringList expectedLog = c.logged ? QStringList{unmatchedQuoteLog + c.subject} : QStringList{};
        EXPECT_EQ(capture.messages(), expectedLog);
    }
}

TEST(CsvStringSeparate, SplitsAtCommasOutsideQuotes)
{
    // Quote marks are dropped, not unescaped: "b""c" gives bc. A mark without a partner protects
    // nothing, so the comma after it still splits, and a trailing comma gives one more, empty
    // field.
    const CsvCase cases[] = {
        {u"abc,\"d,e\",f"_qs, {u"abc"_qs, u"d,e"_qs, u"f"_qs}, false},
        {u"12,\"1,234\",56"_qs, {u"12"_qs, u"1,234"_qs, u"56"_qs}, false},
        {u"a,\"b\"\"c\",d"_qs, {u"a"_qs, u"bc"_qs, u"d"_qs}, false},
        {u"x\"y,z\"w,v"_qs, {u"xy,zw"_qs, u"v"_qs}, false},
        {u"a,,b,"_qs, {u"a"_qs, u""_qs, u"b"_qs, u""_qs}, false},
        {u""_qs, {u""_qs}, false},
        {u"\"\""_qs, {u""_qs}, false},
        {u"\"\",\"\""_qs, {u""_qs, u""_qs}, false},
        {u","_qs, {u""_qs, u""_qs}, false},
        {u"a<$_work_comma_$>b"_qs, {u"a,b"_qs}, false},
        {u"plain text"_qs, {u"plain text"_qs}, false},
        {u"a\r\n,b"_qs, {u"a\r\n"_qs, u"b"_qs}, false},
        {u"\"\U0001F600,\u00E9\",\u3042"_qs, {u"\U0001F600,\u00E9"_qs, u"\u3042"_qs}, false},
        {u"a,\"b,c"_qs, {u"a"_qs, u"b"_qs, u"c"_qs}, true},
        {u"\"a,b\",c\""_qs, {u"a,b"_qs, u"c"_qs}, true},
        {u"\""_qs, {u""_qs}, true},
    };
    expectCases(BrenvoCsv::csvStringSeparate, cases);
}

// The placeholder the subject's own text forms once quote marks are dropped reads as a comma too;
// a quoted comma beside placeholder-like text stays the one comma it was.
TEST(CsvStringSeparate, APlaceholderFormedAcrossQuoteMarksIsAComma)
{
    // In the last row the first two marks enclose a real comma, which stays. Dropping the marks
    // completes the placeholder before it, so the first field is two commas and x; the third mark
    // has no partner, hence the log line.
    const CsvCase cases[] = {
        {u"a<$_wo\"rk_comma_$>\"b,c"_qs, {u"a,b"_qs, u"c"_qs}, false},
        {u"\"<$_work_comma_$,>\""_qs, {u"<$_work_comma_$,>"_qs}, false},
        {u"<$_work_\"comma_$>,\"x,\"<$_work_comma_$>"_qs, {u",,x"_qs, u","_qs}, true},
    };
    expectCases(BrenvoCsv::csvStringSeparate, cases);
}

TEST(CsvStringSeparate, LeavesTheSubjectUnchanged)
{
    const QString subject = u"a,\"b,c\""_qs;
    ASSERT_TRUE(BrenvoCsv::csvStringSeparate(subject).has_value());
    EXPECT_EQ(subject, u"a,\"b,c\""_qs);
}

TEST(CsvStringSeparateAndTrim, TrimsBlanksAtFieldEndsOnly)
{
    // Blanks inside the quotes are trimmed as well, since " b " gives b, and wide and no-break
    // spaces count as blanks. Line breaks do not.
    const CsvCase cases[] = {
        {u" a , \"b, c\" ,d"_qs, {u"a"_qs, u"b, c"_qs, u"d"_qs}, false},
        {u"\t\u3000a\u00A0\t,\" b \""_qs, {u"a"_qs, u"b"_qs}, false},
        {u"\u2003x\u202F,\u3000"_qs, {u"x"_qs, u""_qs}, false},
        {u" a\n, \r\nb"_qs, {u"a\n"_qs, u"\r\nb"_qs}, false},
        {u" a , \"b, c"_qs, {u"a"_qs, u"b"_qs, u"c"_qs}, true},
    };
    expectCases(BrenvoCsv::csvStringSeparateAndTrim, cases);
}

TEST(CsvStringSeparate, NullSubjectGivesNullWithoutLogging)
{
    platform::LogCapture capture;
    // Null differs from the empty subject, which gives one empty field.
    EXPECT_FALSE(BrenvoCsv::csvStringSeparate(QString()).has_value());
    EXPECT_FALSE(BrenvoCsv::csvStringSeparateAndTrim(QString()).has_value());
    EXPECT_TRUE(capture.messages().isEmpty());
}

}  // namespace
