// libcurl's functions for reading a URL, from a libcurl opened at the first read rather than bound
// when the library loads: most programs that link the library never read a URL, and libcurl with
// the TLS, Kerberos and LDAP libraries it needs would double what every one of them pays at
// start-up. curl's headers still give the types and constants at compile time.
#pragma once

#include <curl/curl.h>

namespace platform {

// The libcurl functions that a read calls, with the types curl's headers declare for them.
// easySetopt and easyGetinfo stay variadic, as curl_easy_setopt and curl_easy_getinfo are.
struct CurlFunctions {
    decltype(&::curl_global_init) globalInit;
    decltype(&::curl_easy_init) easyInit;
    decltype(&::curl_easy_setopt) easySetopt;
    decltype(&::curl_easy_perform) easyPerform;
    decltype(&::curl_easy_getinfo) easyGetinfo;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) urlSet;
    decltype(&::curl_url_get) urlGet;
    decltype(&::curl_url_cleanup) urlCleanup;
    decltype(&::curl_free) free;
};

// The name libcurl is opened by: the loader's search finds the one the system installed.
inline constexpr char curlLibraryName[] = "libcurl.so.4";

// libcurl, opened (RTLD_NOW, RTLD_LOCAL), resolved and globally initialised on the first call
// from any thread, once for the life of the process; it is never closed. nullptr when it cannot
// be opened, lacks one of the functions or fails to initialise: that is logged once, naming the
// library and the loader's reason, and every read then fails.
[[nodiscard]] const CurlFunctions* curlFunctions();

}  // namespace platform
