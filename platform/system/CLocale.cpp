// The C locale handle and fixed-point formatting in it.
#include "platform/system/CLocale.h"

#include <QByteArray>

#include <cstdio>

namespace platform BRENVO_EXPORT {
namespace {

// Switches the calling thread to a locale for the life of the object; a null locale leaves the
// thread's locale as it is.
class ThreadLocaleScope {
public:
    explicit ThreadLocaleScope(locale_t locale)
        : previous_(locale != static_cast<locale_t>(nullptr) ? uselocale(locale) : static_cast<locale_t>(nullptr))
    {
    }
    ~ThreadLocaleScope()
    {
        if (previous_ != static_cast<locale_t>(nullptr))
            uselocale(previous_);
    }
    ThreadLocaleScope(const ThreadLocaleScope&) = delete;
    ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

private:
    locale_t previous_;
};

}  // namespace

CLocale::CLocale() : locale_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}

CLocale::~CLocale()
{
    if (locale_ != static_cast<locale_t>(nullptr))
        freelocale(locale_);
}

QString formatFixedPoint(double value, int decimals)
{
    // glibc has no snprintf_l; the thread's own locale is switched instead, which leaves other
    // threads and the process's locale alone. Without a C locale handle the number is still
    // written, in the process's locale.
    const CLocale cLocale;
    const ThreadLocaleScope scope(cLocale.get());
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    if (length < 0)
        return {};
    QByteArray digits(length, '\0');
    std::snprintf(digits.data(), static_cast<size_t>(length) + 1, "%.*f", decimals, value);
    return QString::fromLatin1(digits);
}

}  // namespace platform
