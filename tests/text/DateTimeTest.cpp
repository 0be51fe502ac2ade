// Tests of the current date-time texts, local-time formatting, and the digit and date-time tests.
#include "platform/system/Calendar.h"
#include "text/BrenvoTool.h"
#include "tool/Tool+DateTime.h"

#include "support/TemporaryFolder.h"

#include "text/PrintQString.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <functional>

namespace {

// 06:07:08 on 5 April 2013 in a zone nine hours ahead of UTC.
qint64 april5th2013At060708PlusNine()
{
    // In UTC this is 21:07:08 on 4 April, so a change of zone shows in the date as well as in the
    // hour.
    return QDateTime(QDate(2013, 4, 5), QTime(6, 7, 8), QTimeZone(9 * 3600)).toSecsSinceEpoch();
}

TEST(FormatLocalTime, WritesTheMomentInTheZoneOfTz)
{
    struct Case {
        const char* timeZone;
        QString format;
        QString expected;
    };
    // POSIX zone texts count westwards, so JST-9 is nine hours ahead of UTC. The EST5EDT row falls
    // in daylight time, four hours behind UTC: 21:07:08 becomes 17:07:08. The last row checks that
    // a NUL character in the format neither ends the text nor gets lost.
    const Case cases[] = {
        {"JST-9", u"%Y/%m/%d %H:%M:%S"_qs, u"2013/04/05 06:07:08"_qs},
        {"UTC0", u"%Y/%m/%d %H:%M:%S"_qs, u"2013/04/04 21:07:08"_qs},
        {"EST5EDT,M3.2.0,M11.1.0", u"%Y%m%d_%H%M%S"_qs, u"20130404_170708"_qs},
        {"JST-9", u"TIMESTAMP '%Y-%m-%d %H:%M:%S'"_qs, u"TIMESTAMP '2013-04-05 06:07:08'"_qs},
        {"JST-9", u"%a %b \u65E5\u4ED8 %%"_qs, u"Fri Apr \u65E5\u4ED8 %"_qs},
        {"JST-9", u""_qs, u""_qs},
        {"JST-9", QString(), u""_qs},
        {"JST-9", u"%Y\0%m\0"_qs, u"2013"_qs + QChar(u'\0') + u"04"_qs + QChar(u'\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.timeZone) + " " + c.format.toStdString());
        // Lives for one row only, so each row starts from the TZ the test was entered with.
        testsupport::ScopedEnvironment timeZone("TZ", c.timeZone);
        const QString text = platform::formatLocalTime(c.format, april5th2013At060708PlusNine());
        EXPECT_EQ(text, c.expected);
        // Needed beside the comparison, which treats null and empty as equal: a null format must
        // still give a text that is not null.
        EXPECT_FALSE(text.isNull());
    }
}

TEST(FormatLocalTime, GrowsItsBufferForLongExpansions)
{
    testsupport::ScopedEnvironment timeZone("TZ", "JST-9");
    // The result is twice as long as the format, 20000 characters from 10000, so a buffer sized by
    // the format alone would not hold it.
    const QString format = u"%Y"_qs.repeated(5000);
    EXPECT_EQ(platform::formatLocalTime(format, april5th2013At060708PlusNine()), u"2013"_qs.repeated(5000));
}

// Runs now between two readings of the clock and checks it gave the text of one of the seconds
// between them, written by Qt in the same zone as TZ.
void expectTextOfNow(const std::function<QString()>& now, const QString& qtFormat)
{
    // A fixed offset that matches JST-9; callers must have set TZ to that zone before they get
    // here.
    const QTimeZone plusNine(9 * 3600);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QString text = now();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QStringList candidates;
    // Both ends are included, because the clock may tick while now() runs: readings of 100 and 101
    // give two acceptable texts, equal readings give one.
    for (qint64 second = before; second <= after; ++second)
        candidates.append(QDateTime::fromSecsSinceEpoch(second, plusNine).toString(qtFormat));
    EXPECT_TRUE(candidates.contains(text)) << text.toStdString() << " not in " << candidates.join(u", "_qs).toStdString();
}

TEST(NowDateTime, FixedFormatsWriteTheLocalTimeOfNow)
{
    // Stays in force for the whole test, including the call with a custom format after the loop.
    testsupport::ScopedEnvironment timeZone("TZ", "JST-9");
    struct Case {
        const char* name;
        QString (*operation)();
        QString qtFormat;
    };
    // In a Qt format single quotes enclose literal text and a doubled quote stands for one quote
    // mark. The last format therefore gives TIMESTAMP, a space, and the date and time between
    // quote marks.
    const Case cases[] = {
        {"nowDateTimeAllCompress", Tool::nowDateTimeAllCompress, u"yyyyMMddHHmmss"_qs},
        {"nowDateTimeCompress", Tool::nowDateTimeCompress, u"yyyyMMdd_HHmmss"_qs},
        {"nowDateTimeNomal", Tool::nowDateTimeNomal, u"yyyy/MM/dd HH:mm:ss"_qs},
        {"nowDateCompress", Tool::nowDateCompress, u"yyyyMMdd"_qs},
        {"nowTimeCompress", Tool::nowTimeCompress, u"HHmmss"_qs},
        {"nowDateNomal", Tool::nowDateNomal, u"yyyy/MM/dd"_qs},
        {"nowTimeNomal", Tool::nowTimeNomal, u"HH:mm:ss"_qs},
        {"nowDateTimeSqlTimestamp", Tool::nowDateTimeSqlTimestamp, u"'TIMESTAMP '''yyyy-MM-dd HH:mm:ss''"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectTextOfNow(c.operation, c.qtFormat);
    }
    // The two notations differ in case: %M is minutes and %m the month, while Qt writes mm for
    // minutes and MM for the month.
    expectTextOfNow([] { return Tool::nowDateTimeWithFormat(u"%H.%M.%S %d-%m-%Y"_qs); }, u"HH.mm.ss dd-MM-yyyy"_qs);
}

TEST(NowDateTime, TextsOfTheCompressedAndNormalFormsAreDateTimeTexts)
{
    // The first two forms come down to 14 digits once slashes, colons and the space are removed.
    // The underscore of the compressed form, and the letters, hyphens and quote marks of the SQL
    // form, are not removed and make those two fail.
    EXPECT_TRUE(BrenvoTool::isDateTimeStr(Tool::nowDateTimeAllCompress()));
    EXPECT_TRUE(BrenvoTool::isDateTimeStr(Tool::nowDateTimeNomal()));
    EXPECT_FALSE(BrenvoTool::isDateTimeStr(Tool::nowDateTimeCompress()));
    EXPECT_FALSE(BrenvoTool::isDateTimeStr(Tool::nowDateTimeSqlTimestamp()));
}

TEST(NowDateTimeWithFormat, NullFormatGivesTheEmptyText)
{
    const QString text = Tool::nowDateTimeWithFormat(QString());
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(text.isNull());
}

TEST(IsDigit, OnlyAsciiDigitsAndNotEmpty)
{
    const std::pair<QString, bool> cases[] = {
        {u"0123456789"_qs, true}, {u"007"_qs, true},      {u""_qs, false},   {QString(), false},
        {u"12.5"_qs, false},      {u"-1"_qs, false},      {u"+1"_qs, false}, {u"1 2"_qs, false},
        {u"\uFF11\uFF12"_qs, false}, {u"\u0661"_qs, false}, {u"12a"_qs, false},
    };
    for (const auto& [subject, expected] : cases) {
        SCOPED_TRACE(subject.toStdString());
        EXPECT_EQ(BrenvoTool::isDigit(subject), expected);
    }
}

TEST(DateTimeStrFilter, RemovesTheFourSeparatorsOnly)
{
    // The four are slash, colon, full stop and the plain space. Hyphen, underscore, tab and the
    // ideographic space stay.
    EXPECT_EQ(BrenvoTool::dateTimeStrFilter(u"2013/04/05 06:07:08"_qs), u"20130405060708"_qs);
    EXPECT_EQ(BrenvoTool::dateTimeStrFilter(u"2013.04.05"_qs), u"20130405"_qs);
    EXPECT_EQ(BrenvoTool::dateTimeStrFilter(u"2013-04-05_\t\u3000x"_qs), u"2013-04-05_\t\u3000x"_qs);
    // Null stays null here, unlike in the formatting functions, which turn a null format into an
    // empty text.
    EXPECT_TRUE(BrenvoTool::dateTimeStrFilter(QString()).isNull());
}

TEST(IsDateTimeStr, FourteenDigitsWithinTheFieldRanges)
{
    // The four separators go first, then the 14 characters are read as 4+2+2+2+2+2. So
    // "2013+4+5060708" splits into 2013, +4, +5, 06, 07 and 08 and passes. Hyphens are not
    // separators, which leaves "2013-04-05 06:07:08" with 16 characters and makes it fail. The day
    // may be 1 to 31 in any month, and year 0 is refused.
    const std::pair<QString, bool> cases[] = {
        {u"2013/04/05 06:07:08"_qs, true},
        {u"20130405060708"_qs, true},
        {u"2013.04.05 06:07:08"_qs, true},
        {u"20130231000000"_qs, true},   // no month-length check
        {u"99991231235959"_qs, true},
        {u"00010101000000"_qs, true},
        {u"201304051a0000"_qs, true},   // the hour field "1a" reads as 1
        {u"2013+4+5060708"_qs, true},   // a sign is part of an integer
        {u"2013\t405060708"_qs, true},  // a leading tab is skipped
        {u"2013-04-05 06:07:08"_qs, false},
        {u"20130405_060708"_qs, false},
        {u"2013/4/5 6:7:8"_qs, false},
        {u"20131305060708"_qs, false},
        {u"20130005060708"_qs, false},
        {u"20130400060708"_qs, false},
        {u"20130432060708"_qs, false},
        {u"00000405060708"_qs, false},
        {u"20130405240000"_qs, false},
        {u"20130405236000"_qs, false},
        {u"20130405230060"_qs, false},
        {u"2013-4-5060708"_qs, false},  // the month reads as -4
        {u"a0130405060708"_qs, false},  // a field without digits reads as 0
        {u"\uFF12\uFF10\uFF11\uFF13\uFF10\uFF14\uFF10\uFF15\uFF10\uFF16\uFF10\uFF17\uFF10\uFF18"_qs, false},
        {u"2013040506070"_qs, false},
        {u""_qs, false},
        {QString(), false},
    };
    for (const auto& [subject, expected] : cases) {
        SCOPED_TRACE(subject.toStdString());
        EXPECT_EQ(BrenvoTool::isDateTimeStr(subject), expected);
    }
}

TEST(IsOverCheckWithDateTimeStr, TrueOnlyWhenTheOtherMomentIsLater)
{
    struct Case {
        QString subject;
        QString other;
        bool expected;
    };
    // Equal moments give false, even when written with different separators. Several rows have a
    // later date or hour with smaller fields after it, such as 23:59:59 against 00:00:00 of the
    // next day, so the larger unit has to decide. An invalid or null text on either side gives
    // false, even where the year alone would say later.
    const Case cases[] = {
        {u"2013/04/05 06:07:08"_qs, u"20130405060709"_qs, true},
        {u"20130405060709"_qs, u"2013/04/05 06:07:08"_qs, false},
        {u"2013/04/05 06:07:08"_qs, u"2013.04.05 06:07:08"_qs, false},
        {u"2013/04/05 23:59:59"_qs, u"2013/04/06 00:00:00"_qs, true},
        {u"2013/04/06 00:00:00"_qs, u"2013/04/05 23:59:59"_qs, false},
        {u"2012/12/31 23:59:59"_qs, u"2013/01/01 00:00:00"_qs, true},
        {u"2013/04/05 06:07:08"_qs, u"2013/04/05 05:59:59"_qs, false},
        {u"2013/04/05 06:07:08"_qs, u"20131305060708"_qs, false},
        {u"20131305060708"_qs, u"2014/04/05 06:07:08"_qs, false},
        {u"2013/04/05 06:07:08"_qs, QString(), false},
        {QString(), u"2013/04/05 06:07:08"_qs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject.toStdString() + " / " + c.other.toStdString());
        EXPECT_EQ(BrenvoTool::isOverCheckWithDateTimeStr(c.subject, c.other), c.expected);
    }
}

TEST(Contains, CaseSensitiveAndNeverFindsAnEmptyText)
{
    EXPECT_TRUE(BrenvoTool::contains(u"Hello"_qs, u"ell"_qs));
    // The emoji takes two UTF-16 units and has to be found as a pair.
    EXPECT_TRUE(BrenvoTool::contains(u"a\U0001F600b"_qs, u"\U0001F600"_qs));
    EXPECT_FALSE(BrenvoTool::contains(u"Hello"_qs, u"hello"_qs));
    // This differs from QString::contains, which finds an empty text in every string.
    EXPECT_FALSE(BrenvoTool::contains(u"Hello"_qs, u""_qs));
    EXPECT_FALSE(BrenvoTool::contains(u"Hello"_qs, QString()));
    EXPECT_FALSE(BrenvoTool::contains(QString(), u"a"_qs));
}

}  // namespace
