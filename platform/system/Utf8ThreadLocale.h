// The C.UTF-8 locale for the calling thread while an object lives, for libarchive, which converts
// entry names between the thread's locale character set and the archive's.
#pragma once

#include <locale.h>

namespace platform {

// With it, UTF-8 names pass through libarchive unchanged whatever locale the program runs in.
class Utf8ThreadLocale {
public:
    Utf8ThreadLocale() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr)))
    {
        if (utf8_ != locale_t(nullptr))
            previous_ = ::uselocale(utf8_);
    }
    ~Utf8ThreadLocale()
    {
        if (utf8_ != locale_t(nullptr)) {
            ::uselocale(previous_);
            ::freelocale(utf8_);
        }
    }
    Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
    Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

private:
    locale_t utf8_;
    locale_t previous_ = locale_t(nullptr);
};

}  // namespace platform
