// Tests of what the application's set-up gives every window: Japanese texts and dates in the
// folder chooser whatever the system's locale, whole names in its side bar, the icon from the
// program's resources, and one name from the menu entry to the window.
#include "window/Launch.h"

#include "platform/system/BundleIdentity.h"
#include "platform/widgets/FolderChooser.h"
#include "support/ModalDriver.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QListView>
#include <QLocale>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using testsupport::ScopedEnvironment;

class WindowConventionsTest : public testsupport::TemporaryFolderTest {
protected:
    static void SetUpTestSuite() { setUpApplication(); }
};

// The text of a row's column in the chooser's list, or null when the row is not (yet) listed.
QString shownText(QTreeView* list, const QString& name, int column)
{
    const QAbstractItemModel* model = list->model();
    const QModelIndex folder = list->rootIndex();
    for (int row = 0; row < model->rowCount(folder); ++row)
        if (model->index(row, 0, folder).data().toString() == name)
            return model->index(row, column, folder).data().toString();
    return QString();
}

TEST_F(WindowConventionsTest, ChooserWritesJapaneseDatesAndKindsAndShowsWholePlaceNames)
{
    if (QLocale::system().language() == QLocale::Japanese)
        GTEST_SKIP() << "the system's locale is Japanese already; run under C.UTF-8, as CTest does";
    // A home folder whose name is longer than the side bar's first place, "コンピュータ".
    const QString home = makeFolder(QStringLiteral("ql-mask-preset-demo.home-with-a-long-name"));
    ScopedEnvironment homeVariable("HOME", QFile::encodeName(home));
    const QString backups = makeFolder(QStringLiteral("ql-mask-preset-demo.home-with-a-long-name/Backups"));
    const timespec modified{QDateTime(QDate(2024, 3, 5), QTime(7, 8)).toSecsSinceEpoch(), 0};
    const timespec times[2] = {modified, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(backups).constData(), times, 0), 0);

    platform::chooseFolder({QStringLiteral("選択"), QStringLiteral("フォルダを選択してください")}, nullptr);
    QFileDialog* chooser = testsupport::openFolderChooser();
    ASSERT_NE(chooser, nullptr);
    auto* list = chooser->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    // The listing fills in the background.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownText(list, QStringLiteral("Backups"), 3).isEmpty(); }, 5000));

    EXPECT_EQ(shownText(list, QStringLiteral("Backups"), 3), QStringLiteral("2024/03/05 7:08"));
    EXPECT_EQ(shownText(list, QStringLiteral("Backups"), 2), QStringLiteral("フォルダー"));
    EXPECT_EQ(list->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("更新日"));
    // Neither the kind nor the date is cut: each fits its column inside the margins the item's
    // text keeps on both sides.
    const int textMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    for (const int column : {2, 3}) {
        const QString text = shownText(list, QStringLiteral("Backups"), column);
        EXPECT_EQ(list->fontMetrics().elidedText(text, Qt::ElideRight, list->header()->sectionSize(column) - 2 * textMargin),
                  text);
    }

    auto* sidebar = chooser->findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_NE(sidebar, nullptr);
    QStringList places;
    for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
        const QModelIndex place = sidebar->model()->index(row, 0);
        places.append(place.data().toString());
        EXPECT_GE(sidebar->viewport()->width(), sidebar->sizeHintForIndex(place).width()) << places.last().toStdString();
    }
    EXPECT_TRUE(places.contains(QStringLiteral("ql-mask-preset-demo.home-with-a-long-name"))) << places.join(u',').toStdString();
    EXPECT_TRUE(testsupport::cancelFolderChooser());
}

TEST_F(WindowConventionsTest, WindowIconIsDrawnFromTheProgramsResources)
{
    // A home without the host folders: the window comes up with its one alert.
    ScopedEnvironment home("HOME", QFile::encodeName(root()));
    testsupport::MessageBoxAnswerer answerer({QStringLiteral("はい")});
    const LoadedMainWindow loaded = loadMainWindow();
    const QIcon icon = loaded.window->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(48, 48)));
    // The icon's blue ground at its centre, not a blank or stand-in image.
    const QImage drawn = icon.pixmap(QSize(48, 48)).toImage();
    EXPECT_EQ(drawn.pixelColor(24, 12).name(), QStringLiteral("#2f5d8a"));
}

// The text of every line "key=..." of a desktop entry, and of every element <name ...> of the
// metainfo.
QStringList matches(const QString& path, const QString& pattern)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + path};
    QStringList found;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QRegularExpressionMatch& match : QRegularExpression(pattern, QRegularExpression::MultilineOption).globalMatch(text))
        found.append(match.captured(1));
    return found;
}

TEST_F(WindowConventionsTest, MenuEntryAlertsAndWindowTitleGoByOneName)
{
    EXPECT_EQ(matches(QStringLiteral(QL_MASK_PRESET_RESOURCES "/ql-mask-preset.desktop"), QStringLiteral("^Name(?:\\[.*\\])?=(.*)$")),
              QStringList{kApplicationDisplayName});
    EXPECT_EQ(matches(QStringLiteral(QL_MASK_PRESET_RESOURCES "/org.brenvo.ql_mask_preset.metainfo.xml"),
                      QStringLiteral("<name(?: [^>]*)?>(.*)</name>")),
              QStringList{kApplicationDisplayName});
    // Registered as the program registers itself, in a home without the host folders, so the
    // window comes up with an alert.
    platform::registerBundleIdentity(
        {QStringLiteral("ql-mask-preset"), QStringLiteral("1.0.0"), QStringLiteral("ql-mask-preset"), kApplicationDisplayName});
    ScopedEnvironment home("HOME", QFile::encodeName(root()));
    testsupport::MessageBoxAnswerer answerer({QStringLiteral("はい")});
    const LoadedMainWindow loaded = loadMainWindow();
    EXPECT_EQ(loaded.window->windowTitle(), kApplicationDisplayName + QStringLiteral(" v1.0.0"));
    ASSERT_EQ(answerer.seen().size(), 1);
    EXPECT_EQ(answerer.seen()[0].title, kApplicationDisplayName);
}

}  // namespace
