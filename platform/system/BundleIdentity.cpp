// The bundle's identity, as the program registered it.
#include "platform/system/BundleIdentity.h"

#include <QCoreApplication>

#include <mutex>

namespace platform BRENVO_EXPORT {

namespace {

// The pieces of the identity that Qt does not keep (Qt's own display name would also be appended
// to every window title); registered at start-up and read from any thread that looks up a
// resource.
struct OwnRegistration {
    std::mutex mutex;
    QString name;
    QString displayName;
};

OwnRegistration& ownRegistration()
{
    static OwnRegistration registration;
    return registration;
}

}  // namespace

void registerBundleIdentity(const BundleIdentity& identity)
{
    QCoreApplication::setApplicationName(identity.name);
    QCoreApplication::setApplicationVersion(identity.version);
    OwnRegistration& registration = ownRegistration();
    const std::lock_guard lock(registration.mutex);
    registration.name = identity.dataFolder;
    registration.displayName = identity.displayName;
}

QString bundleName()
{
    return QCoreApplication::applicationName();
}

QString bundleDisplayName()
{
    {
        OwnRegistration& registration = ownRegistration();
        const std::lock_guard lock(registration.mutex);
        if (!registration.displayName.isEmpty())
            return registration.displayName;
    }
    return bundleName();
}

QString bundleVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QString() : version;
}

QString bundleDataFolder()
{
    OwnRegistration& registration = ownRegistration();
    const std::lock_guard lock(registration.mutex);
    return registration.name;
}

}  // namespace platform
