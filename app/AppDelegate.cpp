// The application delegate's start-up check and button actions.
#include "AppDelegate.h"

#include <QPointer>
#include <QPushButton>

#include <functional>

#include "Recovery.h"
#include "Transfer.h"
#include "TransferWithProgress.h"

#include "platform/Beep.h"
#include "platform/FolderChooser.h"
#include "platform/LocalizedString.h"
#include "platform/Window.h"
#include "tool/Tool+Alert.h"
#include "tool/Tool+Resource.h"

namespace {

// Asks and tells with modal alerts.
class AlertConversation final : public Transfer::Conversation {
public:
    bool ask(const QString& msg, const QString& msg2, const QString& btOk, const QString& btNg) override
    {
        return Tool::alertOkNgWithMsg(msg, msg2, btOk, btNg);
    }

    // The outcome is dropped here: success, failure and cancellation all come up in the same kind
    // of alert, so only the message text tells them apart.
    void tell(Transfer::Outcome, const QString& msg, const QString& msg2) override { Tool::alertWithMsg(msg, msg2); }

    void inform(const QString& msg, const QString& msg2) override { Tool::alertWithMsg(msg, msg2); }
};

// The host paths are fixed for the run, so the handler takes copies of them rather than holding
// on to the delegate, which may be gone by the time a chooser is answered.
void chooseFolderThen(const QString& message, std::function<void(const QString& folder)> transfer)
{
    platform::chooseFolder({platform::localizedString(QStringLiteral("選択")), message},
                           [transfer = std::move(transfer)](int resultCode, const QString& folder) {
                               // With any other result code the transfer is never called and the
                               // chooser's folder argument goes unused.
                               if (resultCode == platform::kChooserConfirmed)
                                   transfer(folder);
                           });
}

}  // namespace

// Stores the two host paths that both button actions later copy into their handlers, so it has to
// run before either button is used.
void AppDelegate::awakeFromNib()
{
    const Transfer::HostFolders host = Transfer::hostFoldersOfCurrentUser();
    qlPathMattes = host.mattes;
    qlPathPresets = host.presets;

    // The version is added to the title the window already has, so a second call would add it
    // twice: "Name" becomes "Name v1.2", then "Name v1.2 v1.2".
    platform::setWindowTitle(window, QStringLiteral("%1 v%2").arg(platform::windowTitle(window), Tool::applicationVersion()));

    // Recovery runs before this method returns, ahead of any transfer started from the buttons.
    // The conversation lives on the stack and serves this one call only.
    if (Transfer::hostFoldersPresent(host)) {
        AlertConversation conversation;
        Transfer::recoverInterruptedRuns(host, conversation);
        return;
    }

    // Without both host folders a transfer has nothing to work on, so the two buttons are disabled
    // before the modal alert comes up.
    platform::setButtonEnabled(inportButton, false);
    platform::setButtonEnabled(exportButton, false);
    platform::beep();
    Tool::alertWithMsg(Transfer::kHostFoldersMissingMsg, Transfer::kHostFoldersMissingMsg2);
}

void AppDelegate::applicationDidFinishLaunching() {}

void AppDelegate::exportButtonAction()
{
    // HostFolders is filled by position, mattes before presets; both are strings, so swapping them
    // would still compile. QPointer turns null if the window is destroyed while the chooser is
    // open.
    chooseFolderThen(QStringLiteral("エクスポートするフォルダを選択してください"),
                     [host = Transfer::HostFolders{qlPathMattes, qlPathPresets},
                      window = QPointer<QWidget>(window)](const QString& folder) {
                         runTransferWithProgress(window, QStringLiteral("エクスポート"),
                                                 [&](Transfer::Conversation& conversation) {
                                                     Transfer::exportInto(folder, host, conversation);
                                                 });
                     });
}

void AppDelegate::inportButtonAction()
{
    chooseFolderThen(QStringLiteral("インポートするマスク・プリセットが入ったフォルダを選択してください"),
                     [host = Transfer::HostFolders{qlPathMattes, qlPathPresets},
                      window = QPointer<QWidget>(window)](const QString& folder) {
                         // The inner lambda borrows folder and host by reference, so it must not
                         // be kept beyond this handler's call.
                         runTransferWithProgress(window, QStringLiteral("インポート"),
                                                 [&](Transfer::Conversation& conversation) {
                                                     Transfer::importFrom(folder, host, conversation);
                                                 });
                     });
}
