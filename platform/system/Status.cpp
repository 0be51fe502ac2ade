// Failures built from errno.
#include "platform/system/Status.h"

#include <cerrno>
#include <cstring>

namespace platform BRENVO_EXPORT {

Status errnoStatus(const char* call, const QString& path)
{
    // Saved first, because building the message allocates and calls strerror, and either may
    // change errno before it is stored.
    const int saved = errno;
    return Status::failure(saved, QStringLiteral("%1(%2): %3")
                                      .arg(QString::fromLatin1(call), path, QString::fromLocal8Bit(std::strerror(saved))));
}

}  // namespace platform
