// Local-time formatting with strftime in the C locale.
#include "platform/system/Calendar.h"

#include "platform/system/CLocale.h"
#include "platform/system/EmptyText.h"
#include "platform/system/TextDecoding.h"

#include <QList>
#include <QStringView>

#include <ctime>
#include <optional>
#include <vector>

#include <time.h>

namespace platform BRENVO_EXPORT {

namespace {

// pattern, which holds no NUL, as strftime expands it for the moment; nullopt when the expansion
// would pass the largest buffer tried.
std::optional<QString> expandPattern(const QByteArray& pattern, const std::tm& local, locale_t cLocale)
{
    // strftime returns 0 both for an empty expansion and for a buffer that is too small; one
    // trailing byte of the pattern's own keeps the two apart.
    const QByteArray terminated = pattern + ' ';
    constexpr size_t largestBuffer = size_t{1} << 24;
    std::vector<char> buffer(static_cast<size_t>(terminated.size()) * 4 + 64);
    for (;;) {
        const size_t written = strftime_l(buffer.data(), buffer.size(), terminated.constData(), &local, cLocale);
        if (written > 0)
            return decodeUtf8(QByteArray(buffer.data(), static_cast<qsizetype>(written - 1)));
        if (buffer.size() >= largestBuffer)
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

qint64 currentEpochSeconds()
{
    // time() reads the kernel's coarse clock, which can still show the previous second for a few
    // milliseconds after the precise clock (and every other reader of "now") has moved on.
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return static_cast<qint64>(std::time(nullptr));
    return static_cast<qint64>(now.tv_sec);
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

    // strftime would end the pattern at a NUL and drop the rest, so the pieces between NULs are
    // expanded one by one and each NUL is copied like any other character.
    QString text = emptyText();
    const QList<QStringView> pieces = QStringView(format).split(u'\0');
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        if (index > 0)
            text.append(QChar(u'\0'));
        const std::optional<QString> piece = expandPattern(pieces[index].toUtf8(), local, cLocale.get());
        if (!piece)
            return {};
        text.append(*piece);
    }
    return text;
}

}  // namespace platform
