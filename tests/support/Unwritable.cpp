// Making an item unwritable for a test: permission bits, or chattr +i for root.
#include "support/Unwritable.h"

#include "support/ProgramRun.h"
#include "support/TemporaryFolder.h"

#include <QFile>

namespace testsupport {
namespace {

// Runs chattr with the flag; the empty text on success, else what went wrong.
QString runChattr(const QString& flag, const QString& path)
{
    const std::optional<EndedRun> chattr = runToEnd(QStringLiteral("chattr"), {flag, QStringLiteral("--"), path});
    if (!chattr)
        return QStringLiteral("chattr %1 could not be run").arg(flag);
    if (chattr->exitCode != 0)
        return QStringLiteral("chattr %1 failed: %2").arg(flag, chattr->err.trimmed());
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
