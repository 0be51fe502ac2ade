// Tests of the modal alerts, driven through the real message boxes.
#include "tool/Tool+Alert.h"

#include "platform/system/BundleIdentity.h"
#include "platform/widgets/WindowPlacement.h"
#include "support/ModalDriver.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace {

using testsupport::MessageBoxAnswerer;

// Shows alerts through Tool and checks their texts, buttons, answers, titles and positions. An
// alert blocks its caller until it is closed, so a MessageBoxAnswerer with the buttons to press
// has to exist before the call, and its record of the boxes is read afterwards. The position is
// tested first as plain arithmetic and then on a real window. The registered bundle identity
// outlives a single call, so the test that sets it also clears it.
const QString kYes = QStringLiteral("はい");
const QString kNo = QStringLiteral("いいえ");

TEST(AlertOkNgWithMsg, AnswersTrueOnlyForTheDefaultButton)
{
    struct Case {
        QString press;
        bool answer;
    };
    // The button named first is the default one and means true; the second means false.
    const Case cases[] = {{QStringLiteral("削除して取込み"), true}, {QStringLiteral("そのまま取り込み"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press.toStdString());
        MessageBoxAnswerer answerer({c.press});
        EXPECT_EQ(Tool::alertOkNgWithMsg(QStringLiteral("質問"), QString(), QStringLiteral("削除して取込み"),
                                         QStringLiteral("そのまま取り込み")),
                  c.answer);
        // Has to be an ASSERT, because the lines below index the first record and would read out
        // of range if no box had appeared.
        ASSERT_EQ(answerer.seen().size(), 1);
        EXPECT_EQ(answerer.unexpected(), 0);
        EXPECT_EQ(answerer.seen()[0].text, QStringLiteral("質問"));
        EXPECT_EQ(answerer.seen()[0].defaultButton, QStringLiteral("削除して取込み"));
        EXPECT_EQ(answerer.seen()[0].buttons.size(), 2);
    }
}

TEST(AlertOkNgWithMsg, ShortFormAsksWithYesAndNo)
{
    // The answers are used up in call order: the first alert gets kNo and the second kYes.
    MessageBoxAnswerer answerer({kNo, kYes});
    EXPECT_FALSE(Tool::alertOkNgWithMsg(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_TRUE(Tool::alertOkNgWithMsg(QStringLiteral("a"), QStringLiteral("b")));
    ASSERT_EQ(answerer.seen().size(), 2);
    EXPECT_EQ(answerer.unexpected(), 0);
    for (const auto& seen : answerer.seen()) {
        EXPECT_EQ(seen.defaultButton, kYes);
        // Looks for both labels without fixing their order, and prints the labels found if one is
        // absent.
        EXPECT_TRUE(seen.buttons.contains(kYes) && seen.buttons.contains(kNo)) << seen.buttons.join(u',').toStdString();
        EXPECT_EQ(seen.informativeText, QStringLiteral("b"));
    }
}

TEST(AlertWithMsg, EveryFormShowsOneButtonAndTheTextsVerbatim)
{
    QWidget base;
    // One answer for each of the three calls below, in the same order. The last two calls name no
    // button and so get kYes.
    MessageBoxAnswerer answerer({QStringLiteral("閉じる"), kYes, kYes});
    // The placeholders must reach the box as they are, so the text may not be passed on as a
    // format string.
    Tool::alertWithMsg(QStringLiteral("ファイルコピー失敗"), QStringLiteral("%d %@ 100%"), QStringLiteral("閉じる"));
    Tool::alertWithMsg(QStringLiteral("書き出しに成功しました"), QStringLiteral(""));
    // By default a Qt message box guesses whether a text is rich text, and would render these tags
    // and the link. The textsPlain check below requires that guess to be off.
    Tool::alertWithMsg(QStringLiteral("<b>not markup</b>"), QStringLiteral("<a href=\"file:///\">nor a link</a>"),
                       &base);

    ASSERT_EQ(answerer.seen().size(), 3);
    EXPECT_EQ(answerer.unexpected(), 0);
    // Comparing the whole list also proves that there is no second button.
    EXPECT_EQ(answerer.seen()[0].buttons, QStringList{QStringLiteral("閉じる")});
    EXPECT_EQ(answerer.seen()[0].informativeText, QStringLiteral("%d %@ 100%"));
    EXPECT_EQ(answerer.seen()[1].buttons, QStringList{kYes});
    EXPECT_EQ(answerer.seen()[1].text, QStringLiteral("書き出しに成功しました"));
    EXPECT_TRUE(answerer.seen()[1].informativeText.isEmpty());
    EXPECT_EQ(answerer.seen()[2].buttons, QStringList{kYes});
    EXPECT_EQ(answerer.seen()[2].text, QStringLiteral("<b>not markup</b>"));
    for (const auto& seen : answerer.seen())
        EXPECT_TRUE(seen.textsPlain) << seen.informativeText.toStdString();
}

TEST(AlertWithMsg, IsTitledWithTheNameTheUserKnowsTheProgramBy)
{
    struct Case {
        const char* name;
        QString displayName;
        QString title;
    };
    // Without a display name the title falls back to the first field of the identity.
    const Case cases[] = {{"DisplayName", QStringLiteral("AlertTestApp"), QStringLiteral("AlertTestApp")},
                          {"NoDisplayName", QString(), QStringLiteral("alert-test")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the alert, which takes its title from the identity registered at that
        // moment.
        platform::registerBundleIdentity({QStringLiteral("alert-test"), QStringLiteral("1.0"), QString(), c.displayName});
        MessageBoxAnswerer answerer({kYes});
        Tool::alertWithMsg(QStringLiteral("a"), QStringLiteral("b"));
        ASSERT_EQ(answerer.seen().size(), 1);
        EXPECT_EQ(answerer.seen()[0].title, c.title);
    }
    // Puts an empty identity in place, so that later tests in the same process do not get this
    // test's titles.
    platform::registerBundleIdentity({});
}

TEST(AlertOriginOverWindow, TruncatesEveryValueAndHalf)
{
    struct Case {
        platform::Frame base;
        double alertWidth, alertHeight;
        double x, y;
    };
    // Every input is truncated toward zero first, and so is every half. The rows follow x = base x
    // + w/2 - aw/2 and y = base y - h + h/2 + ah/2. In the first row x is 100 + 150 - 210 = 40 and
    // y is 200 - 401 + 200 + 75 = 74. The negative row tells truncation from rounding down: -100.9
    // becomes -100, so x is -100 + 1 - 5 = -104, where rounding down would give -105.
    const Case cases[] = {
        {{100.7, 200.2, 301, 401}, 420, 151, 40, 74},
        {{0, 0, 0, 0}, 420, 151, -210, 75},
        {{0, 0, 0, 0}, 421.9, 150.9, -210, 75},
        {{-100.9, -50.5, 3, 5}, 10, 10, -104, -48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base.x << "," << c.base.y);
        const Tool::AlertOrigin origin = Tool::alertOriginOverWindow(c.base, c.alertWidth, c.alertHeight);
        // Exact comparison of doubles works here because the results are whole numbers.
        EXPECT_EQ(origin.x, c.x);
        EXPECT_EQ(origin.y, c.y);
    }
}

// The alert lands where the y-up arithmetic puts it, seen in Qt's y-down coordinates. (A null
// base window puts the alert partly off the left edge, where window systems may nudge it back
// on screen, so that case is left to the arithmetic above.)
TEST(AlertWithMsg, BaseWindowFormPlacesTheAlertOnTheScreen)
{
    // Turning y-up into y-down coordinates and back needs the height of the screen.
    const double screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    QWidget window;
    // Odd sizes make the halving drop a remainder, unless the window frame adds to them.
    window.setGeometry(120, 90, 301, 401);
    window.show();
    // The frame around the window is only dependable once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    MessageBoxAnswerer answerer;
    Tool::alertWithMsg(QStringLiteral("m"), QStringLiteral("i"), &window);
    ASSERT_EQ(answerer.seen().size(), 1);
    // The box is gone when alertWithMsg returns, so its frame comes from the answerer's record.
    const QRect shown = answerer.seen()[0].frameGeometry;

    const QRect g = window.frameGeometry();
    const platform::Frame base =
        platform::toYUp({double(g.x()), double(g.y()), double(g.width()), double(g.height())}, screenHeight);
    // Uses the size the box really had, since that depends on font and style and cannot be written
    // down in advance.
    const Tool::AlertOrigin origin = Tool::alertOriginOverWindow(base, shown.width(), shown.height());
    const platform::Frame expected =
        platform::toYDown({origin.x, origin.y, double(shown.width()), double(shown.height())}, screenHeight);
    EXPECT_EQ(shown.x(), int(expected.x));
    EXPECT_EQ(shown.y(), int(expected.y));
    // Worked out by hand in y-down terms: the alert's top edge sits at top + 2h - h/2 - ah - ah/2,
    // so the alert hangs below the base window rather than over its centre.
    const int h = g.height();
    const int ah = shown.height();
    // Checks the position without the conversion helpers, as the screen height cancels out. A
    // frame at y 90 with h 401 and ah 151 gives 90 + 802 - 200 - 151 - 75 = 466. The integer
    // divisions must stay separate, because each half is truncated by itself.
    EXPECT_EQ(shown.y(), g.y() + 2 * h - h / 2 - ah - ah / 2);
}

}  // namespace
