// Export and import through the real window: the buttons, the folder chooser and the alerts,
// driven as a user would under Qt's offscreen platform.
#include "TransferScenarios.h"

#include "support/ModalDriver.h"
#include "window/Launch.h"

#include "transfer/FolderLock.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <tuple>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

// Plays a user who presses a button, picks a folder and answers the boxes, then compares the boxes
// and the folders on disk with what is expected. start() brings up the window,
// pressAndOpenChooser() opens and checks the chooser, and the test support confirms or cancels it.
// A MessageBoxAnswerer must exist before the step that opens a box, because it holds the scripted
// answers; for start-up alerts that means before start(). The shared scenarios run as one
// parameterised test, and the remaining tests cover cancelling, start-up recovery and a lock held
// elsewhere.
const QString kPrompt = QStringLiteral("選択");
const QString kExportMessage = QStringLiteral("エクスポートするフォルダを選択してください");
const QString kImportMessage = QStringLiteral("インポートするマスク・プリセットが入ったフォルダを選択してください");

class WindowTransferTest : public TransferTest {
protected:
    // Loads and shows the window, as at start-up.
    LoadedMainWindow start()
    {
        LoadedMainWindow loaded = loadMainWindow();
        loaded.window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(loaded.window.get()));
        return loaded;
    }

    // Presses the button and waits for the chooser it opens; checks the chooser's settings.
    QFileDialog* pressAndOpenChooser(QPushButton* button, const QString& message)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QFileDialog* chooser = nullptr;
        // The chooser may not be open yet when the click returns, so it is polled for up to five
        // seconds. The condition also stores the pointer that the checks below use.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (chooser = testsupport::openFolderChooser()) != nullptr; }, 5000));
        // A failed EXPECT does not stop the function, so this guards the uses below. Callers test
        // the result with ASSERT_NE and end there.
        if (!chooser)
            return nullptr;
        EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
        // The chooser has no parent window, unlike the question and the alerts, which belong to
        // the main window.
        EXPECT_EQ(chooser->parentWidget(), nullptr);
        EXPECT_EQ(chooser->windowTitle(), message);
        const auto* shownMessage = chooser->findChild<QLabel*>(QStringLiteral("folderChooserMessage"));
        EXPECT_TRUE(shownMessage && shownMessage->isVisible() && shownMessage->text() == message);
        // Canonical paths are compared because the same home folder may be reached through a
        // symbolic link and so be spelled differently.
        EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(QDir::homePath()).canonicalPath());
        EXPECT_EQ(chooser->labelText(QFileDialog::Accept), kPrompt);
        return chooser;
    }
};

class WindowScenarioTest : public WindowTransferTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(WindowScenarioTest, RunsThroughTheWindow)
{
    const Scenario& scenario = GetParam();
    // False means the scenario cannot be set up on this machine; skipReason then says why, and the
    // test is skipped instead of failing.
    if (!arrangeScenario(scenario))
        GTEST_SKIP() << skipReason.toStdString();

    LoadedMainWindow loaded = start();
    ASSERT_TRUE(loaded.window->exportButton()->isEnabled());
    // Runs once the window is up, so its changes are met by the transfer and not by the start-up.
    if (scenario.afterStartup)
        scenario.afterStartup(*this);

    // One answer for each expected box, in the order they open. A scenario that asks, deletes
    // first and tells two things gives kDeleteAnswer, はい, はい, so three boxes must be seen.
    QStringList captions;
    if (scenario.asksQuestion)
        captions.append(scenario.deleteFirst ? kDeleteAnswer : kKeepAnswer);
    for (size_t i = 0; i < scenario.told.size(); ++i)
        captions.append(QStringLiteral("はい"));
    testsupport::MessageBoxAnswerer answerer(captions);

    const bool exporting = scenario.action == Action::Export;
    ASSERT_NE(pressAndOpenChooser(exporting ? loaded.window->exportButton() : loaded.window->inportButton(),
                                  exporting ? kExportMessage : kImportMessage),
              nullptr);
    const QFileInfo chosen(pathOf(scenario.chosen));
    // Two ways to choose the same folder: highlighting its name while its parent is open, or
    // giving its own path. For a chosen folder dest, the first passes the parent's path and the
    // name dest.
    ASSERT_TRUE(scenario.highlight ? testsupport::confirmFolderChooser(chosen.path(), chosen.fileName())
                                   : testsupport::confirmFolderChooser(chosen.filePath()));

    const QList<testsupport::SeenMessageBox>& seen = answerer.seen();
    // Too few or too many boxes end the test here, which keeps the indexing below within the list.
    ASSERT_EQ(seen.size(), captions.size());
    EXPECT_EQ(answerer.unexpected(), 0);
    // Every question and alert belongs to the main window, so a window manager keeps it above it.
    for (const testsupport::SeenMessageBox& box : seen)
        EXPECT_EQ(box.parent, loaded.window.get()) << box.text.toStdString();
    // Index of the first alert: 0 without a question, 1 after one.
    qsizetype next = 0;
    if (scenario.asksQuestion) {
        EXPECT_EQ(seen[0].text, kQuestion);
        EXPECT_EQ(seen[0].informativeText, QString());
        EXPECT_EQ(seen[0].buttons, (QStringList{kDeleteAnswer, kKeepAnswer}));
        EXPECT_EQ(seen[0].defaultButton, kDeleteAnswer);
        next = 1;
    }
    for (const Told& told : scenario.told) {
        SCOPED_TRACE(told.msg.toStdString());
        EXPECT_EQ(seen[next].text, told.msg);
        EXPECT_EQ(seen[next].informativeText, told.msg2);
        EXPECT_EQ(seen[next].buttons, QStringList{QStringLiteral("はい")});
        ++next;
    }
    scenario.verify(*this);
}

// The scenario's own name becomes the last part of the test name, so names must be unique and made
// of characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Transfer, WindowScenarioTest, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& row) { return std::string(row.param.name); });

TEST_F(WindowTransferTest, CancelledChooserDoesNothing)
{
    prepareHome(QStringLiteral("home"));
    makeFolder(QStringLiteral("dest"));
    lay(pathOf(QStringLiteral("backup")), standardSourceTree());
    // The chooser keeps its own settings in the home folder, so only the folders that matter are compared.
    const auto folders = [this] {
        return std::tuple{snapshot(pathOf(QStringLiteral("dest"))), snapshot(pathOf(QStringLiteral("backup"))),
                          snapshot(hostApp())};
    };
    const auto before = folders();
    LoadedMainWindow loaded = start();
    testsupport::MessageBoxAnswerer answerer;
    // Both buttons are tried in one window, which also shows that a cancelled export leaves the
    // import usable.
    for (auto [button, message] : {std::pair{loaded.window->exportButton(), kExportMessage},
                                   std::pair{loaded.window->inportButton(), kImportMessage}}) {
        SCOPED_TRACE(message.toStdString());
        ASSERT_NE(pressAndOpenChooser(button, message), nullptr);
        ASSERT_TRUE(testsupport::cancelFolderChooser());
        // The first chooser must be gone before the next button is pressed, or the search for an
        // open chooser could find the old one.
        EXPECT_TRUE(QTest::qWaitFor([] { return testsupport::openFolderChooser() == nullptr; }, 5000));
    }
    // Gives a late box time to appear before the list is checked for being empty.
    QTest::qWait(50);
    EXPECT_TRUE(answerer.seen().isEmpty());
    EXPECT_TRUE(folders() == before);
}

TEST_F(WindowTransferTest, StartUpPutsBackWhatAnInterruptedImportKeptAsideAndSaysSo)
{
    prepareHome(QStringLiteral("home"));
    const QString kept = hostApp() + QStringLiteral("/.Presets-kept-Zz9Yy8");
    ASSERT_TRUE(QDir().mkpath(kept));
    // Sets up the state of an import that stopped halfway: warm is missing from Presets and lies
    // in the kept folder instead.
    ASSERT_TRUE(QDir().rename(hostPresets() + QStringLiteral("/warm"), kept + QStringLiteral("/warm")));
    // Created before start(), because the alert opens while the window is starting and needs its
    // answer then.
    testsupport::MessageBoxAnswerer answerer({QStringLiteral("はい")});
    LoadedMainWindow loaded = start();
    ASSERT_EQ(answerer.seen().size(), 1);
    EXPECT_EQ(answerer.seen()[0].parent, loaded.window.get());
    EXPECT_EQ(answerer.seen()[0].text, QStringLiteral("前回中断された取り込みを取り消しました"));
    EXPECT_EQ(answerer.seen()[0].informativeText, QStringLiteral("マスク・プリセットは取り込み前の状態に戻っています"));
    // Comparing the whole tree checks two things at once: warm is back in Presets, and the kept
    // folder is gone.
    EXPECT_EQ(snapshot(hostApp()), standardHostTree());
    EXPECT_TRUE(loaded.window->exportButton()->isEnabled());
}

TEST_F(WindowTransferTest, StartUpWhoseRecoveryFailsSaysWhatWasLeftAndDisablesBothButtons)
{
    // A journal that cannot be read: whatever it named stays, and nothing may build on it.
    prepareHome(QStringLiteral("home"));
    const QString journal = hostApp() + QStringLiteral("/.ql-mask-preset-journal");
    writeFile(QStringLiteral("garbled"), "not a journal");
    // writeFile works with paths below the test's root, so the file is written there first and
    // then renamed to the journal's full path.
    ASSERT_TRUE(QFile::rename(pathOf(QStringLiteral("garbled")), journal));
    // Taken with the journal already in place, so the last comparison also requires that start-up
    // leaves the unreadable journal where it is.
    const Tree before = snapshot(hostApp());
    testsupport::MessageBoxAnswerer answerer({QStringLiteral("はい")});
    LoadedMainWindow loaded = start();
    ASSERT_EQ(answerer.seen().size(), 1);
    EXPECT_EQ(answerer.seen()[0].text, QStringLiteral("前回中断された取り込みの後片付けができませんでした"));
    EXPECT_EQ(answerer.seen()[0].informativeText, QStringLiteral("「%1」が残っています").arg(journal));
    EXPECT_FALSE(loaded.window->exportButton()->isEnabled());
    EXPECT_FALSE(loaded.window->inportButton()->isEnabled());
    EXPECT_EQ(snapshot(hostApp()), before);
}

TEST_F(WindowTransferTest, ButtonsWhileAnotherRunHoldsTheFoldersSayItAndTouchNothing)
{
    prepareHome(QStringLiteral("home"));
    makeFolder(QStringLiteral("dest"));
    lay(pathOf(QStringLiteral("backup")), standardSourceTree());
    // Another run holds the lock on the folder of the host folders, as a live import does.
    const platform::FolderLock other = platform::FolderLock::tryTake(hostApp());
    ASSERT_EQ(other.state(), platform::FolderLock::State::Held);
    // A live run is no failed recovery: the buttons stay, and each run is refused for itself.
    LoadedMainWindow loaded = start();
    EXPECT_TRUE(loaded.window->exportButton()->isEnabled());
    EXPECT_TRUE(loaded.window->inportButton()->isEnabled());
    // The export is refused without a question and needs one answer. The import asks its question
    // first and is refused afterwards, so it needs two.
    testsupport::MessageBoxAnswerer answerer({QStringLiteral("はい"), kKeepAnswer, QStringLiteral("はい")});
    ASSERT_NE(pressAndOpenChooser(loaded.window->exportButton(), kExportMessage), nullptr);
    ASSERT_TRUE(testsupport::confirmFolderChooser(pathOf(QStringLiteral("dest"))));
    ASSERT_NE(pressAndOpenChooser(loaded.window->inportButton(), kImportMessage), nullptr);
    ASSERT_TRUE(testsupport::confirmFolderChooser(pathOf(QStringLiteral("backup"))));
    const QList<testsupport::SeenMessageBox>& seen = answerer.seen();
    ASSERT_EQ(seen.size(), 3);
    // Boxes 0 and 2 are the refusals of the export and the import; box 1 is the import's question.
    for (const int index : {0, 2}) {
        EXPECT_EQ(seen[index].text, QStringLiteral("別のエクスポートまたはインポートが実行中です"));
        EXPECT_EQ(seen[index].informativeText, QStringLiteral("終わってから再度実行してください"));
    }
    EXPECT_EQ(seen[1].text, kQuestion);
    // Snapshots include hidden names, so an empty one also means that no partial folder was left
    // behind.
    EXPECT_TRUE(snapshot(pathOf(QStringLiteral("dest"))).isEmpty());
    EXPECT_EQ(snapshot(hostApp()), standardHostTree());
}

}  // namespace
}  // namespace transfertest
