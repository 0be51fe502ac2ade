// Reading the whole resource at a URL with libcurl.
#pragma once

#include "brenvo/Export.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform BRENVO_EXPORT {

// The whole body of the resource at url, which must already be a well-formed absolute URL:
// libcurl's parser reads it strictly, so an unencoded blank, a missing scheme or a bad port
// gives nullopt before any request is made. The schemes read are http, https, ftp and file;
// redirects are followed, at most ten, and only to http or https. Bodies sent compressed (gzip,
// deflate) come back decoded. Any failure gives nullopt: an unreachable host, a refused
// connection, a final HTTP status of 400 or above, a connection that takes too long or a transfer
// that stalls (see UrlReadTimeouts.h). A 2xx answer with no body gives an empty array.
// Nothing is logged.
[[nodiscard]] std::optional<QByteArray> readWholeUrl(const QString& url);

}  // namespace platform
