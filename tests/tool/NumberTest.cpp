// Tests of byte counts and integers written as display text.
#include "tool/Tool.h"

#include "support/TemporaryFolder.h"

#include "text/PrintQString.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(AutoDataByteStringWithByte, PicksTheUnitByTheUnroundedCountAndRoundsInTheFormat)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0 byte"},
        {1024, "1024 byte"},
        {9999, "9999 byte"},
        {9999.5, "10000 byte"},  // ties to even, still under the first threshold
        {10000, "10.0 KB"},
        {12345, "12.3 KB"},
        {10050, "10.1 KB"},      // 10.05 is held as slightly more than 10.05
        {10250, "10.2 KB"},      // 10.25 is exact: the tie goes to the even digit
        {99999, "100.0 KB"},
        {100000, "100 KB"},
        {100500, "100 KB"},
        {101500, "102 KB"},
        {999999, "1000 KB"},
        {1000000, "1.0 MB"},
        {1048576, "1.0 MB"},
        {99999999, "100.0 MB"},
        {100000000, "100 MB"},
        {999999999, "1000 MB"},
        {1000000000, "1.00 GB"},
        {1073741824, "1.07 GB"},
        {10000000000000, "10000.00 GB"},
        {-5, "-5 byte"},
        {2.5, "2 byte"},
        {3.5, "4 byte"},
        {std::numeric_limits<double>::quiet_NaN(), "nan GB"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan GB"},
        {std::numeric_limits<double>::infinity(), "inf GB"},
        {-std::numeric_limits<double>::infinity(), "-inf byte"},
    };
    for (const auto& [byteCount, expected] : cases) {
        SCOPED_TRACE(byteCount);
        EXPECT_EQ(Tool::autoDataByteStringWithByte(byteCount), QString::fromLatin1(expected));
    }
}

TEST(AutoDataByteStringWithByte, WritesTheLargestCountInFull)
{
    const QString text = Tool::autoDataByteStringWithByte(std::numeric_limits<double>::max());
    EXPECT_TRUE(text.startsWith(u"179769313486231"_qs)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u".00 GB"_qs)) << text.toStdString();
    EXPECT_EQ(text.size(), 300 + 6);
}

// Switches the process's numeric locale to one whose decimal point is a comma, as an application
// run by a German or French user has it, and back at the end. Debian installs no such locale by
// default, so one is compiled from the locale sources into a temporary folder when needed.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() : previous_(std::setlocale(LC_NUMERIC, nullptr))
    {
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8"}) {
            if (switchTo(name))
                return;
        }
        if (!folder_.isValid())
            return;
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {u"-i"_qs, u"de_DE"_qs, u"-f"_qs, u"UTF-8"_qs, folder_.filePath(u"de_DE.UTF-8"_qs)});
        if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit || localedef.exitCode() != 0)
            return;
        localePath_.emplace("LOCPATH", QFile::encodeName(folder_.path()));
        switchTo("de_DE.UTF-8");
    }
    ~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    [[nodiscard]] bool active() const { return active_; }

private:
    bool switchTo(const char* name)
    {
        active_ = std::setlocale(LC_NUMERIC, name) != nullptr && std::string(std::localeconv()->decimal_point) == ",";
        return active_;
    }

    std::string previous_;
    QTemporaryDir folder_;
    std::optional<testsupport::ScopedEnvironment> localePath_;
    bool active_ = false;
};

TEST(AutoDataByteStringWithByte, WritesAPointWhateverTheNumericLocale)
{
    const CommaDecimalLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "no locale with a decimal comma is installed and localedef could not make one";
    EXPECT_EQ(Tool::autoDataByteStringWithByte(12345), u"12.3 KB"_qs);
    EXPECT_EQ(Tool::autoDataByteStringWithByte(1073741824), u"1.07 GB"_qs);
    EXPECT_EQ(Tool::autoDataByteStringWithByte(2.5), u"2 byte"_qs);
}

TEST(IntToStr, WritesDecimalWithASignForNegatives)
{
    EXPECT_EQ(Tool::intToStr(0), u"0"_qs);
    EXPECT_EQ(Tool::intToStr(-42), u"-42"_qs);
    EXPECT_EQ(Tool::intToStr(1000000), u"1000000"_qs);
    EXPECT_EQ(Tool::intToStr(std::numeric_limits<int>::min()), u"-2147483648"_qs);
    EXPECT_EQ(Tool::intToStr(std::numeric_limits<int>::max()), u"2147483647"_qs);
}

}  // namespace
