// Tests of replacement, deletion, line-end conversion and key extraction.
#include "text/BrenvoReplace.h"

#include "text/PrintQString.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// Runs the BrenvoReplace functions over tables of literal inputs and expected results, one loop
// per table. Each row carries a name that goes into the failure trace, so a failed expectation
// points to its row while the loop carries on with the rest. Equality on QString does not tell
// null from empty, so null results are checked with isNull: a null subject must give null, and a
// replacement or extraction on a subject that is not null must never do so.
struct ReplaceCase {
    const char* name;
    QString subject;
    QString search;
    QString replacement;
    QString expected;
};

TEST(ReplaceOfString, ReplacesLeftToRightWithoutSearchingTheReplacementAgain)
{
    // The scan resumes behind each match and never looks at text it has inserted. In "aaa" the
    // match at 0 uses up two units and the single "a" left over cannot match, which gives "ba". In
    // "abab" the result "baba" contains a new "ab" across the join, and it must stay. The rows
    // with 300 repeats grow 600 units to 1800 and shrink 601 to 1, so a result buffer sized from
    // the subject alone would show up.
    const ReplaceCase cases[] = {
        {"overlapping occurrences", u"aaa"_qs, u"aa"_qs, u"b"_qs, u"ba"_qs},
        {"replacement holds the search text", u"abc"_qs, u"a"_qs, u"aa"_qs, u"aabc"_qs},
        {"every occurrence", u"abcab"_qs, u"ab"_qs, u"xyz"_qs, u"xyzcxyz"_qs},
        {"adjacent occurrences", u"abab"_qs, u"ab"_qs, u"ba"_qs, u"baba"_qs},
        {"not found", u"abc"_qs, u"x"_qs, u"y"_qs, u"abc"_qs},
        {"case-sensitive", u"ABA"_qs, u"a"_qs, u"x"_qs, u"ABA"_qs},
        {"empty search text is never found", u"abc"_qs, u""_qs, u"x"_qs, u"abc"_qs},
        {"null search text is never found", u"abc"_qs, QString(), u"x"_qs, u"abc"_qs},
        {"null replacement counts as empty", u"abc"_qs, u"b"_qs, QString(), u"ac"_qs},
        {"whole subject", u"abc"_qs, u"abc"_qs, u""_qs, u""_qs},
        {"surrogate pair as a whole", u"a\U0001F600b\U0001F600"_qs, u"\U0001F600"_qs, u"-"_qs, u"a-b-"_qs},
        {"combining mark is its own code unit", u"e\u0301e"_qs, u"e"_qs, u"x"_qs, u"x\u0301x"_qs},
        {"precomposed letter is not its decomposed form", u"\u00E9"_qs, u"e\u0301"_qs, u"x"_qs, u"\u00E9"_qs},
        {"result far longer than the subject", u"a."_qs.repeated(300), u"a"_qs, u"<abc>"_qs, u"<abc>."_qs.repeated(300)},
        {"result far shorter than the subject", u"x"_qs + u"ab"_qs.repeated(300), u"ab"_qs, u""_qs, u"x"_qs},
        {"long search text", u"12345678901234567890-12345678901234567890"_qs, u"4567890123"_qs, u"#"_qs, u"123#4567890-123#4567890"_qs},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString result = BrenvoReplace::replaceOfString(c.subject, c.search, c.replacement);
        EXPECT_EQ(result, c.expected);
        // The "whole subject" row leaves nothing over, and the comparison above would accept a
        // null string for it.
        EXPECT_FALSE(result.isNull());
    }
}

TEST(ReplaceOfString, LeavesTheSubjectUnchanged)
{
    // QString copies share their buffer until one is written to. Both keys are one unit long, so a
    // write in place would fit and would show up in the caller's string.
    const QString subject = u"a-b-c"_qs;
    const QString result = BrenvoReplace::replaceOfString(subject, u"-"_qs, u"+"_qs);
    EXPECT_EQ(result, u"a+b+c"_qs);
    EXPECT_EQ(subject, u"a-b-c"_qs);
}

TEST(ReplaceOfString, EmptySubjectGivesEmptyAndNullSubjectGivesNull)
{
    const QString empty = BrenvoReplace::replaceOfString(u""_qs, u"a"_qs, u"b"_qs);
    // isEmpty is also true for a null string, so only the pair of checks pins down an empty result
    // that is not null.
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(BrenvoReplace::replaceOfString(QString(), u"a"_qs, u"b"_qs).isNull());
}

TEST(DeleteString, RemovesEveryOccurrence)
{
    EXPECT_EQ(BrenvoReplace::deleteString(u"abcab"_qs, u"ab"_qs), u"c"_qs);
    // Two matches side by side, at 0 and 2, use up the whole subject.
    EXPECT_EQ(BrenvoReplace::deleteString(u"aaaa"_qs, u"aa"_qs), u""_qs);
    EXPECT_TRUE(BrenvoReplace::deleteString(QString(), u"a"_qs).isNull());
}

// One subject with its expected result for each of the four functions, so they must all agree on
// what counts as a line end.
struct LineEndCase {
    const char* name;
    QString subject;
    QString crlf;
    QString lf;
    QString cr;
    QString deleted;
};

TEST(LineEnds, EachOperationOnMixedLineEnds)
{
    // A CR directly followed by LF is one line end, and any other CR or LF is one by itself.
    // "\r\r\n" is therefore a lone CR and then a pair, two ends in all, while "\n\r" is two
    // because the order is wrong for a pair. The "already CR LF" row must come back unchanged from
    // the CR LF conversion; putting a CR before every LF would double the CRs.
    const LineEndCase cases[] = {
        {"CR LF, CR and LF", u"a\r\nb\rc\nd"_qs, u"a\r\nb\r\nc\r\nd"_qs, u"a\nb\nc\nd"_qs, u"a\rb\rc\rd"_qs, u"abcd"_qs},
        {"LF CR is two line ends", u"a\n\rb"_qs, u"a\r\n\r\nb"_qs, u"a\n\nb"_qs, u"a\r\rb"_qs, u"ab"_qs},
        {"already CR LF", u"a\r\nb\r\n"_qs, u"a\r\nb\r\n"_qs, u"a\nb\n"_qs, u"a\rb\r"_qs, u"ab"_qs},
        {"CR CR LF", u"\r\r\n"_qs, u"\r\n\r\n"_qs, u"\n\n"_qs, u"\r\r"_qs, u""_qs},
        {"no line end", u"abc"_qs, u"abc"_qs, u"abc"_qs, u"abc"_qs, u"abc"_qs},
    };
    for (const LineEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrenvoReplace::convertLineFeedCodeToCRLF(c.subject), c.crlf);
        EXPECT_EQ(BrenvoReplace::convertLineFeedCodeToLF(c.subject), c.lf);
        EXPECT_EQ(BrenvoReplace::convertLineFeedCodeToCR(c.subject), c.cr);
        EXPECT_EQ(BrenvoReplace::deleteLineFeedCode(c.subject), c.deleted);
    }
}

TEST(LineEnds, NullSubjectGivesNull)
{
    // These need isNull, since the comparisons in the table would pass for an empty string too.
    EXPECT_TRUE(BrenvoReplace::convertLineFeedCodeToCRLF(QString()).isNull());
    EXPECT_TRUE(BrenvoReplace::convertLineFeedCodeToLF(QString()).isNull());
    EXPECT_TRUE(BrenvoReplace::convertLineFeedCodeToCR(QString()).isNull());
    EXPECT_TRUE(BrenvoReplace::deleteLineFeedCode(QString()).isNull());
}

// An empty expected text stands both for keys with nothing between them and for keys that enclose
// no range; the function's result does not tell the two apart.
struct ExtractionCase {
    const char* name;
    QString subject;
    QString startKey;
    QString endKey;
    QString expected;
};

TEST(ExtractionStartKey, TextBetweenTheFirstOccurrencesOfTheKeys)
{
    // Each key counts at its first occurrence in the whole subject; the end key is not searched
    // for from behind the start key. In "x=1;y=2;" the first ";" is at 3, before "y=" at 4, so the
    // result is empty and not "2". A quote used as both keys is found at 4 both times, which again
    // gives empty. With "abc" and "bcd" the end key starts at 1, inside the start key that ends at
    // 3.
    const ExtractionCase cases[] = {
        {"between brackets", u"[abc]"_qs, u"["_qs, u"]"_qs, u"abc"_qs},
        {"longer keys", u"<b>bold</b> text"_qs, u"<b>"_qs, u"</b>"_qs, u"bold"_qs},
        {"keys next to each other", u"[]"_qs, u"["_qs, u"]"_qs, u""_qs},
        {"end key first", u"x=1;y=2;"_qs, u"y="_qs, u";"_qs, u""_qs},
        {"same key on both sides", u"say \"hi\" now"_qs, u"\""_qs, u"\""_qs, u""_qs},
        {"overlapping keys", u"abcd"_qs, u"abc"_qs, u"bcd"_qs, u""_qs},
        {"start key missing", u"abc]"_qs, u"["_qs, u"]"_qs, u""_qs},
        {"end key missing", u"[abc"_qs, u"["_qs, u"]"_qs, u""_qs},
        {"empty start key", u"[abc]"_qs, u""_qs, u"]"_qs, u""_qs},
        {"empty end key", u"[abc]"_qs, u"["_qs, u""_qs, u""_qs},
        {"null key", u"[abc]"_qs, QString(), u"]"_qs, u""_qs},
        {"only the first occurrences count", u"[a][b]"_qs, u"["_qs, u"]"_qs, u"a"_qs},
    };
    for (const ExtractionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString result = BrenvoReplace::extractionStartKey(c.subject, c.startKey, c.endKey);
        EXPECT_EQ(result, c.expected);
        EXPECT_FALSE(result.isNull());
    }
    // Only the null subject gives null; a missing, empty or null key gives an empty string.
    EXPECT_TRUE(BrenvoReplace::extractionStartKey(QString(), u"["_qs, u"]"_qs).isNull());
}

}  // namespace
