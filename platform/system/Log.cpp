// The console log and its capture for tests.
#include "platform/system/Log.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include <errno.h>
#include <unistd.h>

namespace platform BRENVO_EXPORT {
namespace {

std::mutex& captureMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<LogCapture*>& activeCaptures()
{
    static std::vector<LogCapture*> captures;
    return captures;
}

QByteArray processName()
{
    // program_invocation_short_name is glibc's basename of argv[0]; it needs no QCoreApplication.
    return QByteArray(program_invocation_short_name);
}

}  // namespace

void log(const QString& message)
{
    const QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8() +
                            ' ' + processName() + '[' + QByteArray::number(getpid()) + "] " + message.toUtf8() + '\n';
    {
        std::lock_guard lock(captureMutex());
        for (LogCapture* capture : activeCaptures())
            capture->add(message);
    }
    // One write call, so lines from several threads do not interleave.
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

LogCapture::LogCapture()
{
    std::lock_guard lock(captureMutex());
    activeCaptures().push_back(this);
}

LogCapture::~LogCapture()
{
    std::lock_guard lock(captureMutex());
    auto& captures = activeCaptures();
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

QStringList LogCapture::messages() const
{
    std::lock_guard lock(captureMutex());
    return captured_;
}

void LogCapture::add(const QString& message)
{
    captured_.append(message);  // called with the capture mutex held
}

}  // namespace platform
