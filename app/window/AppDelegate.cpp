// The application delegate's start-up check and button actions.
#include "AppDelegate.h"

#include <QPointer>
#include <QPushButton>

#include "TransferWithProgress.h"
#include "texts/Texts.h"
#include "transfer/ArchiveImport.h"
#include "transfer/Recovery.h"
#include "transfer/Transfer.h"

#include "platform/system/LocalizedString.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/FolderChooser.h"
#include "platform/widgets/Window.h"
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

    void tell(Transfer::Outcome, const QString& msg, const QString& msg2) override { Tool::alertWithMsg(msg, msg2); }

    void inform(const QString& msg, const QString& msg2) override { Tool::alertWithMsg(msg, msg2); }
};

// An export or an import: what runs on the folder the user chose.
using TransferAction = void (*)(const QString& folder, const Transfer::HostFolders& host,
                                Transfer::Conversation& conversation, Transfer::CopyCheck check);

// Opens a folder chooser showing message; when the user confirms a folder, runs transfer on it
// with the window's progress dialog, titled title. The host paths are fixed for the run, so the
// handler takes copies of them rather than holding on to the delegate, which may be gone by the
// time a chooser is answered.
void chooseFolderThenTransfer(const QString& message, const QString& title, QWidget* window,
                              const Transfer::HostFolders& host, TransferAction transfer)
{
    platform::chooseFolder(
        {platform::localizedString(Texts::kChooserConfirmButton), message},
        [title, window = QPointer<QWidget>(window), host, transfer](int resultCode, const QString& folder) {
            if (resultCode != platform::kChooserConfirmed)
                return;
            runTransferWithProgress(window, title, [&](Transfer::Conversation& conversation) {
                transfer(folder, host, conversation, Transfer::CopyCheck::None);
            });
        });
}

}  // namespace

void AppDelegate::awakeFromNib()
{
    const Transfer::HostFolders host = Transfer::hostFoldersOfCurrentUser();
    qlPathMattes = host.mattes;
    qlPathPresets = host.presets;

    platform::setWindowTitle(window,
                             Texts::windowTitleWithVersion(platform::windowTitle(window), Tool::applicationVersion()));

    if (Transfer::hostFoldersPresent(host)) {
        AlertConversation conversation;
        // The alert has said what was left where; no export or import may build on it this run.
        if (!Transfer::recoverInterruptedRuns(host, conversation).letsTheRunGoOn())
            disableButtons();
        return;
    }

    disableButtons();
    platform::beep();
    Tool::alertWithMsg(Transfer::kHostFoldersMissingMsg, Transfer::kHostFoldersMissingMsg2);
}

void AppDelegate::applicationDidFinishLaunching() {}

void AppDelegate::exportButtonAction()
{
    chooseFolderThenTransfer(Texts::kExportChooserPrompt, Texts::kExportProgressTitle, window, hostFolders(),
                             Transfer::exportInto);
}

void AppDelegate::inportButtonAction()
{
    chooseFolderThenTransfer(Texts::kImportChooserPrompt, Texts::kImportProgressTitle, window, hostFolders(),
                             Transfer::importFrom);
}

void AppDelegate::importDroppedSource(const QString& path)
{
    if (running_)
        return;
    running_ = true;
    const Transfer::HostFolders host = hostFolders();
    runTransferWithProgress(window, Texts::kImportProgressTitle, [&](Transfer::Conversation& conversation) {
        if (Transfer::isArchiveSource(path))
            Transfer::importFromArchive(path, host, conversation);
        else
            Transfer::importFrom(path, host, conversation);
    });
    running_ = false;
}

Transfer::HostFolders AppDelegate::hostFolders() const
{
    return {qlPathMattes, qlPathPresets};
}

void AppDelegate::disableButtons()
{
    platform::setButtonEnabled(inportButton, false);
    platform::setButtonEnabled(exportButton, false);
}
