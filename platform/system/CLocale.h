// The C locale for formatting that must not follow the locale the process has chosen.
#pragma once

#include "brenvo/Export.h"

#include <QString>

#include <locale.h>

namespace platform BRENVO_EXPORT {

// Owns a handle of the C locale for the C library's *_l functions. get() is null when the
// handle could not be made (only when memory runs out).
class CLocale {
public:
    CLocale();
    ~CLocale();
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

    // The handle, for the *_l functions; null when it could not be made.
    [[nodiscard]] locale_t get() const { return locale_; }

private:
    locale_t locale_;
};

// value as printf's "%.*f" writes it with decimals places in the C locale: ASCII digits and "."
// as the decimal point even where the process's numeric locale uses a comma (QCoreApplication
// takes the user's locale). The C library rounds the exact double to the nearest, ties to even.
// "nan", "-nan", "inf" and "-inf" as printf writes them.
[[nodiscard]] QString formatFixedPoint(double value, int decimals);

}  // namespace platform
