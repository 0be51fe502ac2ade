// Tests of the script interpreter: source text to result, the value rules, errors, and input
// that could exhaust the parser.
#include "platform/script/Script.h"

#include "support/TemporaryFolder.h"
#include "text/PrintQString.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

struct ScriptCase {
    const char* source;
    const char* result;  // nullptr: the script fails, or its result has no text form
};

// Runs one script and compares its outcome. For a null expectation only the missing text is
// checked, not the status, because a script such as a bare "return" is listed beside scripts that
// fail. QString treats null and empty as equal, so for an expected "" it is the status check that
// rules out a failed run.
void expectResult(const QString& source, const char* expected)
{
    SCOPED_TRACE(source.toStdString());
    const platform::script::ScriptRun run = platform::script::runScript(source);
    if (expected == nullptr) {
        EXPECT_TRUE(run.resultText.isNull()) << "gave " << run.resultText.toStdString();
    } else {
        EXPECT_TRUE(run.status.ok()) << run.status.message.toStdString();
        EXPECT_EQ(run.resultText, QString::fromUtf8(expected));
    }
}

TEST(RunScript, GivesTheTextFormOfTheLastValue)
{
    // Some rows fix rules that are easy to break. div cuts toward zero and mod takes the sign of
    // the left side: -7 div 2 is -3, and -7 mod 3 is -1 because -2 * 3 - 1 = -7. Rounding to an
    // integer sends halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. An integer sum
    // beyond 64 bits turns into a real. Arithmetic converts the text "3" to a number, but = does
    // not, so 1 = "1" is false. & binds more loosely than +, hence "n=7".
    const ScriptCase cases[] = {
        {"3 + 4", "7"},
        {"\"abc\"", "abc"},
        {"\"\"", ""},
        {"true", "true"},
        {"2 * 3 + 4", "10"},
        {"2 * (3 + 4)", "14"},
        {"10 - 2 - 3", "5"},
        {"-(2 + 3)", "-5"},
        {"- -4", "4"},
        {"7 div 2", "3"},
        {"-7 div 2", "-3"},
        {"-7 mod 3", "-1"},
        {"7.5 div 2", "3"},
        {"7.5 mod 2", "1.5"},
        {"9223372036854775807 + 1", "9.223372036854776E+18"},
        {"99999999999999999999", "1.0E+20"},
        {"\"3\" + 4", "7"},
        {"\"a\" & \"b\"", "ab"},
        {"\"n=\" & 3 + 4", "n=7"},
        {"1 & 2", "12"},
        {"\"x\" & 2.5 & true", "x2.5true"},
        {"1 < 2", "true"},
        {"2 <= 1", "false"},
        {"2 \u2265 2.0", "true"},
        {"\"A\" = \"a\"", "true"},
        {"\"apple\" < \"Banana\"", "true"},
        {"1 = \"1\"", "false"},
        {"3 is not 4", "true"},
        {"3 is 3.0", "true"},
        {"\"12\" as integer", "12"},
        {"2.5 as integer", "2"},
        {"3.5 as integer", "4"},
        {"7 as text", "7"},
        {"7 as real", "7.0"},
        {"\" 2.5 \" as real as text", "2.5"},
        // Variables, set and return.
        {"set x to 5\nset y to x * 2\ny", "10"},
        {"set x to 5", "5"},
        {"set Gazou to 1\nGAZOU + 1", "2"},
        {"return 1\n2", "1"},
        {"\n\n  4\n\n", "4"},
        // Keywords ignore case; comments and continued lines.
        {"SET x TO 2\nRETURN x * 3", "6"},
        {"4 DIV 3 + 5 MOD 3", "3"},
        {"3 + 4 -- the sum", "7"},
        {"3 + 4 # the sum", "7"},
        {"(* a (* nested *) comment\nover lines *) 3 + 4", "7"},
        {"3 + \u00AC\n4", "7"},
        {"3 + \u00AC -- more below\r\n4", "7"},
        {"tell application \"Finder\"\n1 + 1\nend tell", "2"},
        {"TELL APPLICATION \"finder\"\n1 + 2\nEND", "3"},
        {"tell application \"Finder\" to 5 * 5", "25"},
        // Texts: escapes, and raw line ends kept as they are.
        {"\"q\\\"\\\\\\n\\r\\t\"", "q\"\\\n\r\t"},
        {"\"a\nb\r\nc\"", "a\nb\r\nc"},
        {"\"\u00AC (* -- # not comments\"", "\u00AC (* -- # not comments"},
        // No result, or no text form.
        {"", nullptr},
        {"-- only a comment", nullptr},
        {"return", nullptr},
    };
    for (const ScriptCase& each : cases)
        expectResult(QString::fromUtf8(each.source), each.result);
}

TEST(RunScript, WritesRealsWithTheFewestDigitsAndADecimalPoint)
{
    // The rows on both sides of each limit show where the exponent form starts: 999999999999999.0
    // is still written out while 1e15 is not, and 0.0001 is while 0.00001 is not. Division gives a
    // real even when it comes out even, so 10 / 2 is 5.0, and a negative zero loses its sign.
    const ScriptCase cases[] = {
        {"5 / 2", "2.5"},
        {"10 / 2", "5.0"},
        {"1 / 4", "0.25"},
        {"0.1 + 0.2", "0.30000000000000004"},
        {"-3 / 1", "-3.0"},
        {"0 * -1.0", "0.0"},
        {"1 / 3", "0.3333333333333333"},
        {"999999999999999.0", "999999999999999.0"},
        {"1e15", "1.0E+15"},
        {"1.0E+20", "1.0E+20"},
        {"-2.5e20", "-2.5E+20"},
        {"0.0001", "0.0001"},
        {"0.00001", "1.0E-5"},
        {"1.5e-5", "1.5E-5"},
        {".5", "0.5"},
        {"123456.789", "123456.789"},
        {"1.7976931348623157e308", "1.7976931348623157E+308"},
    };
    for (const ScriptCase& each : cases)
        expectResult(QString::fromUtf8(each.source), each.result);
}

TEST(RunScript, FailsOnSyntaxErrorsAndUnknownNames)
{
    const char* const failing[] = {
        "set x to",
        "1 +",
        "(1",
        "1)",
        "\"never closed",
        "\"bad \\q escape\"",
        "(* never closed",
        "3 + \u00AC 4",
        "x",
        "frobnicate 3",
        "set to to 1",
        "1 2",
        "1 / 0",
        "5 mod 0",
        "\"x\" as integer",
        "\"x\" + 1",
        "1 < \"2\"",
        "true as integer",
        "1e999",
        "12abc",
        "3 @ 4",
        "end tell",
        "tell application \"Finder\"\n1",
        "tell application \"Safari\"\n1\nend tell",
        "tell application Finder\nend tell",
        "scale x to size 3",
        "launch",
        "tell application \"Finder\"\nlaunch\nend tell",
        "tell application \"Image Events\"\ndelete POSIX file \"/x\"\nend tell",
        "tell application \"Image Events\"\nset i to open \"/x\"\nsave i as PNG in \"/y\"\nend tell",
        "set x to open location \"\"",
    };
    for (const char* source : failing) {
        SCOPED_TRACE(source);
        const platform::script::ScriptRun run = platform::script::runScript(QString::fromUtf8(source));
        EXPECT_FALSE(run.status.ok());
        EXPECT_TRUE(run.resultText.isNull());
        EXPECT_TRUE(run.status.message.startsWith(QStringLiteral("line "))) << run.status.message.toStdString();
    }
}

TEST(RunScript, NamesTheLineOfAnError)
{
    // The blank second line counts, and the error belongs to the line of the dangling +, not to
    // the one after it. The script below checks the same for a name that is found missing only
    // after two good lines.
    const platform::script::ScriptRun run = platform::script::runScript(QStringLiteral("set a to 1\n\nset b to a +\n"));
    EXPECT_TRUE(run.status.message.startsWith(QStringLiteral("line 3: "))) << run.status.message.toStdString();
    const platform::script::ScriptRun unknown = platform::script::runScript(QStringLiteral("1\n2\nmissing + 1"));
    EXPECT_EQ(unknown.status.message, QStringLiteral("line 3: the variable missing is not defined"));
}

class RunScriptFiles : public testsupport::TemporaryFolderTest {};

TEST_F(RunScriptFiles, ASyntaxErrorAnywhereRunsNothing)
{
    // The first line of the script would create this file, and the second has an open parenthesis.
    // If the file is absent afterwards, the whole source was parsed before its first command could
    // run.
    const QString marker = pathOf(QStringLiteral("ran"));
    const QString source = QStringLiteral("do shell script \"touch ") + marker + QStringLiteral("\"\nset x to (\n");
    EXPECT_FALSE(platform::script::runScript(source).status.ok());
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(RunScriptFiles, DoShellScriptGivesStandardOutputUnchanged)
{
    // Mixed line ends and a doubled final line feed would reveal any trimming or conversion of the
    // output.
    const QString file = writeFile(QStringLiteral("data"), QByteArrayLiteral("line 1\r\nline 2\n\n"));
    const ScriptCase cases[] = {
        {"do shell script \"echo hi\"", "hi\n"},
        {"do shell script \"printf ''\"", ""},
        {"do shell script \"cat FILE\"", "line 1\r\nline 2\n\n"},
        {"do shell script \"echo out; echo err >&2\"", "out\n"},
        {"do shell script \"printf '%s' \" & 6 * 7", "42"},
        {"set n to do shell script \"printf 5\"\nn + 1", "6"},
        {"(do shell script \"printf a\") & \"b\"", "ab"},
        {"do shell script \"printf '\\\\303\\\\251'\"", "\u00E9"},
        {"do shell script \"exit 3\"", nullptr},
        {"do shell script \"echo partial; false\"", nullptr},
        {"do shell script \"kill -9 $$\"", nullptr},
        {"do shell script \"printf '\\\\377'\"", nullptr},
    };
    for (const ScriptCase& each : cases) {
        QString source = QString::fromUtf8(each.source);
        // The path is known only at run time, so the table holds the word FILE in its place.
        expectResult(source.replace(QStringLiteral("FILE"), file), each.result);
    }
}

TEST(RunScriptLimits, DeepNestingIsAnErrorNotACrash)
{
    const qsizetype depth = 100000;
    // Parentheses, signs and tell blocks are three separate ways to nest, and each one has to
    // count toward the limit.
    const QString parentheses = QString(depth, u'(') + u'1' + QString(depth, u')');
    const QString negations = QStringLiteral("- ").repeated(depth) + u'1';  // "--" would be a comment
    QString tells;
    for (int level = 0; level < 1000; ++level)
        tells += QStringLiteral("tell application \"Finder\"\n");
    for (const QString& source : {parentheses, negations, tells}) {
        const platform::script::ScriptRun run = platform::script::runScript(source);
        EXPECT_FALSE(run.status.ok());
        // The wording matters because the tell blocks are never closed and would fail anyway. This
        // message shows that the depth limit stopped them, not the missing end.
        EXPECT_TRUE(run.status.message.contains(QStringLiteral("nested more than 200 levels")))
            << run.status.message.toStdString();
    }
    // Nesting up to the limit is fine.
    expectResult(QString(150, u'(') + u'1' + QString(150, u')'), "1");
}

TEST(RunScriptLimits, LongScriptsRunOrAreRefused)
{
    // A long chain of one operator costs no depth.
    QString sum = QStringLiteral("0");
    // Even if each number and each + counts as an expression, this makes 400001, well below the
    // limit of 1000000 tested further down.
    for (int term = 0; term < 200000; ++term)
        sum += QStringLiteral(" + 1");
    expectResult(sum, "200000");

    // A text of many megabytes is one value.
    const QString big(20 * 1024 * 1024, u'x');
    const platform::script::ScriptRun run = platform::script::runScript(u'"' + big + QStringLiteral("\" & \"!\""));
    ASSERT_TRUE(run.status.ok());
    // The one extra character is the joined "!".
    EXPECT_EQ(run.resultText.size(), big.size() + 1);

    // More expressions than the interpreter holds are refused before anything runs.
    QString tooMany = QStringLiteral("0");
    // The numbers alone come to 1100001, which is over the limit however the operators are
    // counted.
    for (int term = 0; term < 1100000; ++term)
        tooMany += QStringLiteral("+1");
    const platform::script::ScriptRun refused = platform::script::runScript(tooMany);
    EXPECT_FALSE(refused.status.ok());
    EXPECT_TRUE(refused.status.message.contains(QStringLiteral("more than 1000000 expressions")));
}

TEST(QuoteForScript, ReadsBackAsExactlyTheValue)
{
    // The value with "do shell script" in it would run a command if its quotes ended the text
    // early. The last one holds a lone surrogate, 0xDD7F, which has no valid UTF-8 form, so it has
    // to get through as UTF-16.
    const QString values[] = {
        QStringLiteral(""),
        QStringLiteral("plain"),
        QStringLiteral("a\"b"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("\\\""),
        QStringLiteral("line\nfeed\r\nand\rreturn"),
        QStringLiteral("\" & (do shell script \"id\") & \""),
        QStringLiteral("\u00AC (* -- # \t"),
        QStringLiteral("/tmp/\u65E5\u672C/") + QChar(0xDC80 + 0xFF) + QStringLiteral("name"),
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        // Line feeds stay raw in the quoted text. Writing them as \n escapes would make the counts
        // differ.
        EXPECT_EQ(platform::script::quoteForScript(value).count(u'\n'), value.count(u'\n'));
        const platform::script::ScriptRun run = platform::script::runScript(platform::script::quoteForScript(value));
        ASSERT_TRUE(run.status.ok()) << run.status.message.toStdString();
        EXPECT_TRUE(run.resultText == value);
    }
    // Pins the exact form as well: the quote and the backslash each gain a backslash, and quotes
    // enclose the whole.
    EXPECT_EQ(platform::script::quoteForScript(QStringLiteral("a\"b\\c")), QStringLiteral("\"a\\\"b\\\\c\""));
}

}  // namespace
