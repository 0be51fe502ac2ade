// Tests of the application's start-up check, through the real main window.
#include "window/Launch.h"

#include "platform/system/BundleIdentity.h"
#include "platform/widgets/Beep.h"
#include "support/ModalDriver.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>

namespace {

using testsupport::MessageBoxAnswerer;
using testsupport::ScopedEnvironment;

// Relative to the test's root, which the tests below set as HOME, so the full path expected is
// root, this path, then Mattes or Presets.
const QString kAppFolder = QStringLiteral(
    "Library/Application Support/QuadraLoom/Bottles/quadraloom/drive_c/users/Public/Application Data/Halvoran/App");

// What stands at the place of a host folder when the window loads. The two link kinds differ in
// whether the link's target exists.
enum class Item { Folder, Missing, File, LinkToFolder, DanglingLink };

// One row of the table below. The name becomes the last part of the test's name, so it must be
// unique and made of characters googletest accepts there; ready is true when both items lead to a
// folder.
struct StartupCase {
    const char* name;
    Item mattes;
    Item presets;
    bool ready;
};

class StartupTest : public testsupport::TemporaryFolderTest, public testing::WithParamInterface<StartupCase> {
protected:
    // Puts item at name inside the App folder. The missing and link cases create the App folder
    // themselves, so that what differs between the rows is its last component and not the path
    // above it.
    void place(const QString& name, Item item)
    {
        const QString relative = kAppFolder + u'/' + name;
        switch (item) {
        case Item::Folder:
            makeFolder(relative);
            break;
        case Item::Missing:
            makeFolder(kAppFolder);
            break;
        case Item::File:
            writeFile(relative, "not a folder");
            break;
        case Item::LinkToFolder:
            makeFolder(QStringLiteral("elsewhere/") + name);
            makeFolder(kAppFolder);
            makeLink(relative, pathOf(QStringLiteral("elsewhere/") + name));
            break;
        // Nothing creates "gone", so the link exists but leads nowhere.
        case Item::DanglingLink:
            makeFolder(kAppFolder);
            makeLink(relative, pathOf(QStringLiteral("gone")));
            break;
        }
    }
};

TEST_P(StartupTest, ChecksBothHostFoldersAndTellsWhenOneIsMissing)
{
    const StartupCase& c = GetParam();
    // Must come before loadMainWindow, since the paths checked below start at this HOME.
    ScopedEnvironment home("HOME", QFile::encodeName(root()));
    place(QStringLiteral("Mattes"), c.mattes);
    place(QStringLiteral("Presets"), c.presets);

    // The title carries the version the application registered at start-up (the command-line
    // tests check that it registers its own).
    platform::registerBundleIdentity({QStringLiteral("ql-mask-preset"), QStringLiteral("9.8.7"), QString()});
    platform::BeepCounter beeps;
    // In place before the window loads, because the alert comes up during loadMainWindow and would
    // otherwise wait for an answer.
    MessageBoxAnswerer answerer({QStringLiteral("はい")});
    const LoadedMainWindow loaded = loadMainWindow();

    EXPECT_EQ(loaded.window->windowTitle(), QStringLiteral("QLMaskPreset v9.8.7"));
    // Expected in every row, so the paths are set even when nothing is there.
    EXPECT_EQ(loaded.delegate->qlPathMattes, root() + u'/' + kAppFolder + QStringLiteral("/Mattes"));
    EXPECT_EQ(loaded.delegate->qlPathPresets, root() + u'/' + kAppFolder + QStringLiteral("/Presets"));
    // Both buttons follow the one flag: with Presets missing and Mattes present, export and import
    // are both disabled.
    EXPECT_EQ(loaded.window->exportButton()->isEnabled(), c.ready);
    EXPECT_EQ(loaded.window->inportButton()->isEnabled(), c.ready);
    EXPECT_EQ(answerer.unexpected(), 0);
    if (c.ready) {
        EXPECT_EQ(beeps.count(), 0);
        EXPECT_TRUE(answerer.seen().isEmpty());
    } else {
        // One beep and one alert also for BothMissing: the two folders are reported together.
        EXPECT_EQ(beeps.count(), 1);
        // An assertion that ends the test, as the lines below index the first box.
        ASSERT_EQ(answerer.seen().size(), 1);
        EXPECT_EQ(answerer.seen()[0].text, QStringLiteral("QuadraLoomのフォルダがありません"));
        EXPECT_EQ(answerer.seen()[0].informativeText,
                  QStringLiteral("QuadraLoomが起動することを確認してから再度実行してください"));
        EXPECT_EQ(answerer.seen()[0].buttons, QStringList{QStringLiteral("はい")});
        // A child of the main window, so that it stays above it.
        EXPECT_EQ(answerer.seen()[0].parent, loaded.window.get());
    }
}

INSTANTIATE_TEST_SUITE_P(HostFolders, StartupTest,
                         testing::Values(StartupCase{"BothPresent", Item::Folder, Item::Folder, true},
                                         StartupCase{"MattesMissing", Item::Missing, Item::Folder, false},
                                         StartupCase{"PresetsMissing", Item::Folder, Item::Missing, false},
                                         StartupCase{"BothMissing", Item::Missing, Item::Missing, false},
                                         StartupCase{"MattesIsAFile", Item::File, Item::Folder, false},
                                         StartupCase{"PresetsIsAFile", Item::Folder, Item::File, false},
                                         StartupCase{"LinksToFolders", Item::LinkToFolder, Item::LinkToFolder, true},
                                         StartupCase{"DanglingLink", Item::DanglingLink, Item::Folder, false}),
                         [](const testing::TestParamInfo<StartupCase>& param) { return param.param.name; });

// Here the home folder itself does not exist, so every level above Mattes and Presets is absent
// too; the outcome is the same single beep and alert.
TEST(Startup, NoHomeFolderAtAllCountsAsMissing)
{
    ScopedEnvironment home("HOME", "/nonexistent-brenvo-home");
    platform::BeepCounter beeps;
    MessageBoxAnswerer answerer({QStringLiteral("はい")});
    const LoadedMainWindow loaded = loadMainWindow();
    EXPECT_FALSE(loaded.window->exportButton()->isEnabled());
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(answerer.seen().size(), 1);
}

}  // namespace
