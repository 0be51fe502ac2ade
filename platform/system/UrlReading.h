// Reading the whole resource at a URL with libcurl, which is opened at the first read (the
// library does not link it, so a program that reads no URL never loads it).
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
// Nothing is logged, except once when libcurl ("libcurl.so.4") cannot be opened or lacks a
// function it needs: the line names it and the loader's reason, and every read gives nullopt.
[[nodiscard]] std::optional<QByteArray> readWholeUrl(const QString& url);

}  // namespace platform
