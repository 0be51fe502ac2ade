// Tests of the Windows-name check and conversion.
#include "files/BrenvoPath.h"

#include "text/PrintQString.h"

#include <gtest/gtest.h>

namespace {

// The name only labels a failure; converted is the exact text expected for subject.
struct WindowsNameCase {
    const char* name;
    QString subject;
    QString converted;
};

TEST(ConvertToWindowsPath, ReplacesEachForbiddenCharacterByItsLookAlike)
{
    const WindowsNameCase cases[] = {
        {"colon becomes full-width solidus", u"a:b"_qs, u"a\uFF0Fb"_qs},
        {"both quote marks become right double quotation marks", u"say \"hi\".txt"_qs, u"say \u201Dhi\u201D.txt"_qs},
        {"the other six", u"\u00A5?*<>|x"_qs, u"\uFFE5\uFF1F\uFF0A\uFF1C\uFF1E\uFF5Cx"_qs},
        {"every occurrence", u"a::b??"_qs, u"a\uFF0F\uFF0Fb\uFF1F\uFF1F"_qs},
        {"separators of a path stay", u"/Users/me/a:b/c?.jpg"_qs, u"/Users/me/a\uFF0Fb/c\uFF1F.jpg"_qs},
        {"a path without forbidden characters", u"/Users/me/My Photos/a.jpg"_qs, u"/Users/me/My Photos/a.jpg"_qs},
        {"backslash, control character, trailing dot and blank", u"a\\b\u0001c. "_qs, u"a\\b\u0001c. "_qs},
        {"already full-width", u"\uFF1F\uFF0A\uFF1A"_qs, u"\uFF1F\uFF0A\uFF1A"_qs},
        {"other characters around them", u"\U0001F600:e\u0301"_qs, u"\U0001F600\uFF0Fe\u0301"_qs},
        {"empty", u""_qs, u""_qs},
    };
    for (const WindowsNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString converted = BrenvoPath::convertToWindowsPath(c.subject);
        EXPECT_EQ(converted, c.converted);
        // An empty text must come back empty but not null; the null text has its own test below.
        EXPECT_FALSE(converted.isNull());
        EXPECT_EQ(BrenvoPath::isInNGCharForWindowsPath(c.subject), converted != c.subject);
        // Converted text holds nothing forbidden any more, so the look-alikes themselves must not
        // be reported.
        EXPECT_FALSE(BrenvoPath::isInNGCharForWindowsPath(converted));
    }
}

TEST(IsInNGCharForWindowsPath, FindsEachOfTheEightCharactersAlone)
{
    for (const QChar forbidden : u"\"\u00A5:?*<>|"_qs) {
        // Traced as a number, so a failing colon shows as 58.
        SCOPED_TRACE(int{forbidden.unicode()});
        EXPECT_TRUE(BrenvoPath::isInNGCharForWindowsPath(u"name"_qs + forbidden));
    }
}

// Null counts as having no forbidden character and stays null, apart from the merely empty text
// above.
TEST(WindowsNames, NullSubject)
{
    EXPECT_FALSE(BrenvoPath::isInNGCharForWindowsPath(QString()));
    EXPECT_TRUE(BrenvoPath::convertToWindowsPath(QString()).isNull());
}

}  // namespace
