// Tests of the call-stack texts and their one-line list form.
#include "platform/system/CallStack.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ListForm, QuotesEachItemAndEscapesQuotesAndBackslashes)
{
    const struct {
        QStringList items;
        QString expected;
    } cases[] = {
        {{}, QStringLiteral("()")},
        {{QStringLiteral("a")}, QStringLiteral("(\"a\")")},
        {{QStringLiteral("lib(+0x1) [0x2]"), QStringLiteral("")}, QStringLiteral("(\"lib(+0x1) [0x2]\", \"\")")},
        {{QStringLiteral("say \"hi\" \\n")}, QStringLiteral("(\"say \\\"hi\\\" \\\\n\")")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.expected.toStdString());
        EXPECT_EQ(platform::listForm(testCase.items), testCase.expected);
    }
}

TEST(CallStackSymbols, ReachesTheProgramsEntry)
{
    const QStringList frames = platform::callStackSymbols();
    ASSERT_GE(frames.size(), 3);
    // The outermost frames are the C library's start-up, which every program runs through.
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                            [](const QString& frame) { return frame.contains(QStringLiteral("__libc_start_main")); }))
        << frames.join(u'\n').toStdString();
}

}  // namespace
