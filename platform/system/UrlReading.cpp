// Reading a URL's whole body with libcurl's easy interface, opened at the first read.
#include "platform/system/UrlReading.h"

#include "platform/system/UrlReadTimeouts.h"
#include "platform/system/UrlReadingCurl.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <new>

namespace platform BRENVO_EXPORT {
namespace {

std::atomic<long long> connectTimeoutMs{UrlReadTimeouts{}.connect.count()};
std::atomic<long long> idleTimeoutMs{UrlReadTimeouts{}.idle.count()};

// The owners hold the table they release through; it lives as long as the process.
struct EasyCleanup {
    const CurlFunctions* curl;
    void operator()(CURL* easy) const { curl->easyCleanup(easy); }
};
struct UrlCleanup {
    const CurlFunctions* curl;
    void operator()(CURLU* url) const { curl->urlCleanup(url); }
};
struct CurlFree {
    const CurlFunctions* curl;
    void operator()(char* text) const { curl->free(text); }
};

// The lower-case scheme of a URL text that libcurl's parser takes without any leniency (no
// default scheme, no blanks, no encoding added), or nullptr.
std::unique_ptr<CURLU, UrlCleanup> parseStrictly(const CurlFunctions& curl, const QByteArray& text,
                                                 QByteArray& scheme)
{
    std::unique_ptr<CURLU, UrlCleanup> url(curl.url(), UrlCleanup{&curl});
    if (!url || curl.urlSet(url.get(), CURLUPART_URL, text.constData(), 0) != CURLUE_OK)
        return std::unique_ptr<CURLU, UrlCleanup>(nullptr, UrlCleanup{&curl});
    char* part = nullptr;
    if (curl.urlGet(url.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK)
        return std::unique_ptr<CURLU, UrlCleanup>(nullptr, UrlCleanup{&curl});
    const std::unique_ptr<char, CurlFree> owned(part, CurlFree{&curl});
    scheme = QByteArray(part).toLower();
    return url;
}

struct Transfer {
    QByteArray body;
    std::chrono::milliseconds idleLimit{};
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    curl_off_t bytesSeen = 0;
};

size_t appendBody(char* data, size_t size, size_t count, void* userData)
{
    auto* transfer = static_cast<Transfer*>(userData);
    const size_t length = size * count;
    try {
        transfer->body.append(data, static_cast<qsizetype>(length));
    } catch (const std::bad_alloc&) {
        return 0;  // libcurl then stops with a write error
    }
    return length;
}

// libcurl calls this at least once a second; a transfer that has seen no byte move for the idle
// limit is stopped. (Its low-speed limit would also stop one that merely trickles.)
int checkIdle(void* userData, curl_off_t downloaded, curl_off_t, curl_off_t uploaded, curl_off_t)
{
    auto* transfer = static_cast<Transfer*>(userData);
    const auto now = std::chrono::steady_clock::now();
    if (downloaded + uploaded != transfer->bytesSeen) {
        transfer->bytesSeen = downloaded + uploaded;
        transfer->lastActivity = now;
        return 0;
    }
    return now - transfer->lastActivity > transfer->idleLimit ? 1 : 0;
}

}  // namespace

UrlReadTimeouts urlReadTimeouts()
{
    return {std::chrono::milliseconds(connectTimeoutMs.load()), std::chrono::milliseconds(idleTimeoutMs.load())};
}

void setUrlReadTimeouts(UrlReadTimeouts timeouts)
{
    connectTimeoutMs.store(timeouts.connect.count());
    idleTimeoutMs.store(timeouts.idle.count());
}

std::optional<QByteArray> readWholeUrl(const QString& url)
{
    // A NUL would end the text early for libcurl and so name a different URL.
    if (url.isEmpty() || url.contains(QChar(u'\0')))
        return std::nullopt;
    const CurlFunctions* const curl = curlFunctions();
    if (!curl)
        return std::nullopt;
    QByteArray scheme;
    const auto parsed = parseStrictly(*curl, url.toUtf8(), scheme);
    if (!parsed || (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "file"))
        return std::nullopt;

    const std::unique_ptr<CURL, EasyCleanup> easy(curl->easyInit(), EasyCleanup{curl});
    if (!easy)
        return std::nullopt;
    const UrlReadTimeouts timeouts = urlReadTimeouts();
    Transfer transfer;
    transfer.idleLimit = timeouts.idle;
    CURL* handle = easy.get();
    const bool configured =
        curl->easySetopt(handle, CURLOPT_CURLU, parsed.get()) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https,ftp,file") == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        // The empty text asks for every encoding this libcurl can decode.
        curl->easySetopt(handle, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count())) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_USERAGENT, "brenvo") == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_WRITEFUNCTION, appendBody) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_XFERINFOFUNCTION, checkIdle) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    if (!configured || curl->easyPerform(handle) != CURLE_OK)
        return std::nullopt;

    // An error page is not the resource that was asked for.
    char* finalScheme = nullptr;
    long status = 0;
    if (curl->easyGetinfo(handle, CURLINFO_SCHEME, &finalScheme) != CURLE_OK ||
        curl->easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        return std::nullopt;
    const QByteArray answered = QByteArray(finalScheme).toLower();
    if ((answered == "http" || answered == "https") && status >= 400)
        return std::nullopt;
    return std::move(transfer.body);
}

}  // namespace platform
