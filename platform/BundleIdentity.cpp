// The bundle's identity, as the program registered it.
#include "platform/BundleIdentity.h"

#include <QCoreApplication>

#include <mutex>

namespace platform {

namespace {

// The one piece of the identity that Qt does not keep; registered at start-up and read from any
// thread that looks up a resource.
struct DataFolderRegistration {
    std::mutex mutex;
    QString name;
};

DataFolderRegistration& dataFolderRegistration()
{
    static DataFolderRegistration registration;
    return registration;
}

}  // namespace

void registerBundleIdentity(const BundleIdentity& identity)
{
    QCoreApplication::setApplicationName(identity.name);
    QCoreApplication::setApplicationVersion(identity.version);
    DataFolderRegistration& registration = dataFolderRegistration();
    const std::lock_guard lock(registration.mutex);
    registration.name = identity.dataFolder;
}

QString bundleName()
{
    return QCoreApplication::applicationName();
}

QString bundleVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QString() : version;
}

QString bundleDataFolder()
{
    DataFolderRegistration& registration = dataFolderRegistration();
    const std::lock_guard lock(registration.mutex);
    return registration.name;
}

}  // namespace platform
