// Opening libcurl at the first URL read, and resolving the functions a read calls.
#include "platform/system/UrlReadingCurl.h"

#include "platform/system/Log.h"

#include <optional>

#include <dlfcn.h>

namespace platform {
namespace {

void logUnusable(const QString& reason)
{
    log(QStringLiteral("reading a URL needs %1, which cannot be used: %2")
            .arg(QString::fromLatin1(curlLibraryName), reason));
}

// The loader's reason for the last failure of dlopen or dlsym on this thread.
QString loaderError()
{
    const char* message = dlerror();
    return message ? QString::fromLocal8Bit(message) : QStringLiteral("no reason given");
}

template <typename Function>
bool resolve(void* library, const char* name, Function& function)
{
    dlerror();
    void* const address = dlsym(library, name);
    if (!address)
        return false;
    // POSIX requires a dlsym result to be convertible to the function's own pointer type.
    function = reinterpret_cast<Function>(address);
    return true;
}

std::optional<CurlFunctions> openCurl()
{
    void* const library = dlopen(curlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        logUnusable(loaderError());
        return std::nullopt;
    }
    CurlFunctions curl{};
    const bool resolved = resolve(library, "curl_global_init", curl.globalInit) &&
                          resolve(library, "curl_easy_init", curl.easyInit) &&
                          resolve(library, "curl_easy_setopt", curl.easySetopt) &&
                          resolve(library, "curl_easy_perform", curl.easyPerform) &&
                          resolve(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                          resolve(library, "curl_easy_cleanup", curl.easyCleanup) &&
                          resolve(library, "curl_url", curl.url) &&
                          resolve(library, "curl_url_set", curl.urlSet) &&
                          resolve(library, "curl_url_get", curl.urlGet) &&
                          resolve(library, "curl_url_cleanup", curl.urlCleanup) &&
                          resolve(library, "curl_free", curl.free);
    if (!resolved) {
        logUnusable(loaderError());
        // Nothing of it has run, and nothing points into it.
        dlclose(library);
        return std::nullopt;
    }
    // curl_global_init must not race with any other use of libcurl; here it runs before any.
    if (const CURLcode code = curl.globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        logUnusable(QStringLiteral("curl_global_init failed with code %1").arg(static_cast<int>(code)));
        return std::nullopt;
    }
    return curl;
}

}  // namespace

const CurlFunctions* curlFunctions()
{
    static const std::optional<CurlFunctions> curl = openCurl();
    return curl ? &*curl : nullptr;
}

}  // namespace platform
