// The bundle's identity: the name and version of the program that uses the library, and the data
// folder its resources live in. The program registers them once at start-up; the library names
// no program of its own.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace platform BRENVO_EXPORT {

// Who the running program is: what it registers once, at start-up.
struct BundleIdentity {
    // The program's name, as QCoreApplication::applicationName() gives it from then on.
    QString name;
    // The program's version text, as QCoreApplication::applicationVersion() gives it from then on.
    QString version;
    // The name of the program's folder inside the installation's data folder
    // (<prefix>/share/<dataFolder>), which holds its resources; empty for a program without any.
    QString dataFolder;
    // The name a user knows the program by, as its menu entry shows it; the title of its alerts.
    // Empty: the name above.
    QString displayName = {};
};

// Makes identity the bundle's, replacing what was registered before. It sets Qt's application
// name and version, so Qt's own uses of them (the --version text of QCommandLineParser, say)
// agree; it may be called before the QCoreApplication is made.
void registerBundleIdentity(const BundleIdentity& identity);

// The bundle's name: QCoreApplication::applicationName(), which is the registered name, or
// without one the executable's name once a QCoreApplication exists.
[[nodiscard]] QString bundleName();

// The name a user knows the bundle by: the registered display name, or bundleName() without one.
[[nodiscard]] QString bundleDisplayName();

// The bundle's version text: QCoreApplication::applicationVersion(), which is the registered
// version, or whatever the program set in Qt itself. Null when there is none.
[[nodiscard]] QString bundleVersion();

// The registered data folder's name; empty when none was registered, and then the bundle has no
// resources.
[[nodiscard]] QString bundleDataFolder();

}  // namespace platform
