// The application delegate: it fixes the host data paths, checks them at start-up and carries
// the actions of the Export and Import buttons and of a drop on the window.
#pragma once

#include "transfer/HostFolders.h"

#include <QObject>
#include <QString>

class QPushButton;
class QWidget;

class AppDelegate : public QObject {
    Q_OBJECT

public:
    // Set when the window definition is loaded; the delegate refers to them, the window owns them.
    QWidget* window = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* inportButton = nullptr;
    // Fixed by awakeFromNib for the rest of the run.
    QString qlPathMattes;
    QString qlPathPresets;

    // Runs once after loading: fixes the host paths, adds the version to the window title and,
    // when either host folder is missing, disables both buttons, beeps and tells the user; when
    // both are there, finishes or undoes an interrupted import first and tells what it did, and
    // disables both buttons when that failed.
    void awakeFromNib();

    // Accepted and ignored.
    void applicationDidFinishLaunching();

public Q_SLOTS:
    // Each opens a folder chooser and returns at once; the transfer runs when the user confirms a
    // folder (the highlighted one, else the one shown) and does nothing when the user cancels.
    void exportButtonAction();
    void inportButtonAction();

    // The import of a folder or a ZIP archive dropped on the window: the Import button's question,
    // progress and alerts, with no chooser. Ignored while a run this delegate started is going on.
    void importDroppedSource(const QString& path);

private:
    // The host paths as awakeFromNib fixed them.
    [[nodiscard]] Transfer::HostFolders hostFolders() const;
    // Both buttons, for the rest of the run: nothing may be exported or imported.
    void disableButtons();

    bool running_ = false;
};
