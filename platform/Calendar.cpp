// Local-time formatting with strftime in the C locale.
#include "platform/Calendar.h"

#include "platform/CLocale.h"
#include "platform/TextDecoding.h"

#include <ctime>
#include <vector>

#include <time.h>

namespace platform {

qint64 currentEpochSeconds()
{
    return static_cast<qint64>(std::time(nullptr));
}

QString formatLocalTime(const QString& format, qint64 epochSeconds)
{
    // localtime_r, unlike localtime, need not look at TZ again; tzset makes a changed TZ count.
    tzset();
    const std::time_t moment = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    if (localtime_r(&moment, &local) == nullptr)
        return {};
    const CLocale cLocale;
    if (cLocale.get() == static_cast<locale_t>(nullptr))
        return {};

    // strftime returns 0 both for an empty expansion and for a buffer that is too small; one
    // trailing byte of the pattern's own keeps the two apart.
    const QByteArray pattern = format.toUtf8() + ' ';
    constexpr size_t largestBuffer = size_t{1} << 24;
    std::vector<char> buffer(static_cast<size_t>(pattern.size()) * 4 + 64);
    for (;;) {
        const size_t written = strftime_l(buffer.data(), buffer.size(), pattern.constData(), &local, cLocale.get());
        if (written > 0)
            return decodeUtf8(QByteArray(buffer.data(), static_cast<qsizetype>(written - 1)));
        if (buffer.size() >= largestBuffer)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
