// The application delegate's start-up check and button actions.
#include "AppDelegate.h"

#include <QPushButton>

#include "platform/Paths.h"
#include "platform/WindowSystem.h"
#include "text/BrenvoPath.h"
#include "tool/Tool+Alert.h"
#include "tool/Tool+Resource.h"

const QString AppDelegate::kMattesPathTemplate = QStringLiteral(
    "~/Library/Application Support/QuadraLoom/Bottles/quadraloom/drive_c/users/Public/Application Data/Halvoran/App/Mattes");
const QString AppDelegate::kPresetsPathTemplate = QStringLiteral(
    "~/Library/Application Support/QuadraLoom/Bottles/quadraloom/drive_c/users/Public/Application Data/Halvoran/App/Presets");

void AppDelegate::awakeFromNib()
{
    qlPathMattes = platform::expandTilde(kMattesPathTemplate);
    qlPathPresets = platform::expandTilde(kPresetsPathTemplate);

    platform::setWindowTitle(window, QStringLiteral("%1 v%2").arg(platform::windowTitle(window), Tool::applicationVersion()));

    // The presets folder is looked at only when the masks folder is there.
    if (BrenvoPath::isFolderPath(qlPathMattes) && BrenvoPath::isFolderPath(qlPathPresets))
        return;

    platform::setButtonEnabled(inportButton, false);
    platform::setButtonEnabled(exportButton, false);
    platform::beep();
    Tool::alertWithMsg(QStringLiteral("QuadraLoomのフォルダがありません"),
                       QStringLiteral("QuadraLoomが起動することを確認してから再度実行してください"));
}

void AppDelegate::applicationDidFinishLaunching() {}

void AppDelegate::exportButtonAction() {}

void AppDelegate::inportButtonAction() {}
