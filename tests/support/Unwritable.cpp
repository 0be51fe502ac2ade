// Making an item unwritable for a test: permission bits, or chattr +i for root.
#include "support/Unwritable.h"

#include "support/TemporaryFolder.h"

#include <QFile>
#include <QProcess>

namespace testsupport {
namespace {

// Runs chattr with the flag; the empty text on success, else what went wrong.
QString runChattr(const QString& flag, const QString& path)
{
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {flag, QStringLiteral("--"), path});
    if (!chattr.waitForFinished(30000))
        return QStringLiteral("chattr %1 could not be run").arg(flag);
    if (chattr.exitStatus() != QProcess::NormalExit || chattr.exitCode() != 0)
        return QStringLiteral("chattr %1 failed: %2").arg(flag, QString::fromLocal8Bit(chattr.readAllStandardError()).trimmed());
    return {};
}

}  // namespace

ScopedUnwritable::ScopedUnwritable(QString path) : path_(std::move(path))
{
    if (runningAsRoot()) {
        reason_ = runChattr(QStringLiteral("+i"), path_);
        immutable_ = reason_.isEmpty();
        return;
    }
    previousPermissions_ = int(QFile::permissions(path_));
    const auto readAndEnter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser |
                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    permissionsChanged_ = QFile::setPermissions(path_, readAndEnter);
    if (!permissionsChanged_)
        reason_ = QStringLiteral("could not change the permissions of %1").arg(path_);
}

ScopedUnwritable::~ScopedUnwritable()
{
    if (immutable_) {
        [[maybe_unused]] const QString ignored = runChattr(QStringLiteral("-i"), path_);
    }
    if (permissionsChanged_)
        QFile::setPermissions(path_, QFile::Permissions(previousPermissions_));
}

}  // namespace testsupport
