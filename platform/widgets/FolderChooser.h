// The folder chooser: a free-standing dialog for one folder that answers through a handler.
#pragma once

#include "brenvo/Export.h"

#include <QString>

#include <functional>

namespace platform BRENVO_EXPORT {

// The result codes a folder chooser hands its completion handler.
inline constexpr int kChooserConfirmed = 1;
inline constexpr int kChooserCancelled = 0;

// The texts of a folder chooser.
struct FolderChooserSettings {
    QString prompt;   // the caption of the confirming button
    QString message;  // the line that tells the user what to choose
};

// Shows a chooser for one folder as a free-standing window, opened at the home folder, with the
// message in its title and in a label inside it ("folderChooserMessage"), and returns at once.
// The handler runs once, on the main thread, with kChooserConfirmed and the folder the user
// confirmed (the one highlighted when the confirming button was pressed, otherwise the one
// shown), or with kChooserCancelled and a null text. The chooser's window is the QFileDialog
// named "folderChooser"; it deletes itself after the handler has run. Its list writes the folders'
// dates and kinds in the conventions of QLocale() (the application's default, not the system's
// locale), and it is made wide enough for every place in its side bar to show its whole name.
void chooseFolder(const FolderChooserSettings& settings,
                  std::function<void(int resultCode, const QString& folder)> completionHandler);

}  // namespace platform
