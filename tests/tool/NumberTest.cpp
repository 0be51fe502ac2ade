// Tests of byte counts and integers written as display text.
#include "tool/Tool.h"

#include "text/PrintQString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

TEST(IntToStr, WritesDecimalWithASignForNegatives)
{
    EXPECT_EQ(Tool::intToStr(0), u"0"_qs);
    EXPECT_EQ(Tool::intToStr(-42), u"-42"_qs);
    EXPECT_EQ(Tool::intToStr(1000000), u"1000000"_qs);
    EXPECT_EQ(Tool::intToStr(std::numeric_limits<int>::min()), u"-2147483648"_qs);
    EXPECT_EQ(Tool::intToStr(std::numeric_limits<int>::max()), u"2147483647"_qs);
}

}  // namespace
