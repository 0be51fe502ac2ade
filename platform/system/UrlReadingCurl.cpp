// Opening libcurl at the first URL read, and resolving the functions a read calls.
#include "platform/system/UrlReadingCurl.h"

#include "platform/system/LoadedLibrary.h"

#include <optional>

namespace platform {
namespace {

constexpr char purpose[] = "reading a URL";

std::optional<CurlFunctions> openCurl()
{
    const Result<CurlFunctions> curl =
        openLibraryFunctions<CurlFunctions>(curlLibraryName, purpose, [](LoadedLibrary& library, CurlFunctions& functions) {
            return library.resolve("curl_global_init", functions.globalInit) &&
                   library.resolve("curl_easy_init", functions.easyInit) &&
                   library.resolve("curl_easy_setopt", functions.easySetopt) &&
                   library.resolve("curl_easy_perform", functions.easyPerform) &&
                   library.resolve("curl_easy_getinfo", functions.easyGetinfo) &&
                   library.resolve("curl_easy_cleanup", functions.easyCleanup) &&
                   library.resolve("curl_url", functions.url) &&
                   library.resolve("curl_url_set", functions.urlSet) &&
                   library.resolve("curl_url_get", functions.urlGet) &&
                   library.resolve("curl_url_cleanup", functions.urlCleanup) &&
                   library.resolve("curl_free", functions.free);
        });
    if (!curl)
        return std::nullopt;
    // curl_global_init must not race with any other use of libcurl; here it runs before any.
    if (const CURLcode code = curl->globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        (void)unusableLibrary(purpose, curlLibraryName,
                              QStringLiteral("curl_global_init failed with code %1").arg(static_cast<int>(code)));
        return std::nullopt;
    }
    return *curl;
}

}  // namespace

const CurlFunctions* curlFunctions()
{
    static const std::optional<CurlFunctions> curl = openCurl();
    return curl ? &*curl : nullptr;
}

}  // namespace platform
