// Export and import through the real window: the buttons, the folder chooser and the alerts,
// driven as a user would under Qt's offscreen platform.
#include "TransferScenarios.h"

#include "Launch.h"
#include "support/ModalDriver.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <tuple>

#include <gtest/gtest.h>

namespace transfertest {
namespace {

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
        EXPECT_TRUE(QTest::qWaitFor([&] { return (chooser = testsupport::openFolderChooser()) != nullptr; }, 5000));
        if (!chooser)
            return nullptr;
        EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
        EXPECT_EQ(chooser->parentWidget(), nullptr);
        EXPECT_EQ(chooser->windowTitle(), message);
        const auto* shownMessage = chooser->findChild<QLabel*>(QStringLiteral("folderChooserMessage"));
        EXPECT_TRUE(shownMessage && shownMessage->isVisible() && shownMessage->text() == message);
        EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(QDir::homePath()).canonicalPath());
        EXPECT_EQ(chooser->labelText(QFileDialog::Accept), kPrompt);
        return chooser;
    }
};

class WindowScenarioTest : public WindowTransferTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(WindowScenarioTest, RunsThroughTheWindow)
{
    const Scenario& scenario = GetParam();
    if (!arrangeScenario(scenario))
        GTEST_SKIP() << skipReason.toStdString();

    LoadedMainWindow loaded = start();
    ASSERT_TRUE(loaded.window->exportButton()->isEnabled());
    if (scenario.afterStartup)
        scenario.afterStartup(*this);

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
    ASSERT_TRUE(scenario.highlight ? testsupport::confirmFolderChooser(chosen.path(), chosen.fileName())
                                   : testsupport::confirmFolderChooser(chosen.filePath()));

    const QList<testsupport::SeenMessageBox>& seen = answerer.seen();
    ASSERT_EQ(seen.size(), captions.size());
    EXPECT_EQ(answerer.unexpected(), 0);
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
    for (auto [button, message] : {std::pair{loaded.window->exportButton(), kExportMessage},
                                   std::pair{loaded.window->inportButton(), kImportMessage}}) {
        SCOPED_TRACE(message.toStdString());
        ASSERT_NE(pressAndOpenChooser(button, message), nullptr);
        ASSERT_TRUE(testsupport::cancelFolderChooser());
        EXPECT_TRUE(QTest::qWaitFor([] { return testsupport::openFolderChooser() == nullptr; }, 5000));
    }
    QTest::qWait(50);
    EXPECT_TRUE(answerer.seen().isEmpty());
    EXPECT_TRUE(folders() == before);
}

}  // namespace
}  // namespace transfertest
