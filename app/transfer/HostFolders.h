// Where the host application keeps its masks and presets, and the check that both folders are
// there, shared by the window and the command line.
#pragma once

#include <QString>

namespace Transfer {

// The host application's data folders inside its compatibility bottle, before "~" expansion.
extern const QString kMattesPathTemplate;
extern const QString kPresetsPathTemplate;

// What the user is told when either host folder is missing.
extern const QString kHostFoldersMissingMsg;
extern const QString kHostFoldersMissingMsg2;

struct HostFolders {
    QString mattes;
    QString presets;
};

// The two templates with "~" expanded to the home folder of the user who runs the program.
[[nodiscard]] HostFolders hostFoldersOfCurrentUser();

// The folder that holds the host folders as their paths name it: the one an export or import
// locks, and where the import's journal lives.
[[nodiscard]] QString folderHoldingHostFolders(const HostFolders& host);

// True when both paths name folders (a link to a folder counts). The presets folder is looked at
// only when the masks folder is there.
[[nodiscard]] bool hostFoldersPresent(const HostFolders& host);

}  // namespace Transfer
