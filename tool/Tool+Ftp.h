// Fetching a file over FTP with curl, and unpacking a downloaded ZIP archive in place.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace Tool BRENVO_EXPORT {

// Runs "/usr/bin/curl -O ftp://<host><path> -K -" in downFolder ("~" expanded), nothing in host or
// path encoded, with its standard output and error shared; the login goes to curl as one
// configuration line on its standard input (user "user:pass" as a quoted value), so the password
// never shows in an argument list. When curl succeeds, gives unzipAndDeleteWithPath of downFolder
// as given (its "~" unexpanded) joined with the last component of path; otherwise false, with
// nothing unpacked and nothing logged (a refused login, a missing remote file, a folder that
// cannot be written all show as curl's failure). A curl that cannot be started logs
// "taskWithCmd Exception!!! (/usr/bin/curl)".
// A user or password holding a carriage return, a line feed or U+0000 cannot reach the server
// intact (a line end would start a further FTP command): false, curl is not started, nothing is
// logged.
bool ftpFileDownLoadAndUnzipWithHost(const QString& host, const QString& path, const QString& user,
                                     const QString& pass, const QString& downFolder);

// Unpacks the ZIP archive at path ("~" expanded) into the folder that holds it, and deletes the
// archive once everything is in place. All or nothing: the entries are unpacked into a hidden
// staging folder first and moved into place only when the whole archive unpacked and no entry
// clashes with what is there (files of the same name are replaced and folders merged, as
// `unzip -o` does; a file where the archive has a folder, or the reverse, or a link where it has a
// folder, fails). An archive with an entry that would land outside the folder, or with an entry
// name that holds a NUL byte ("abc\0def", which would otherwise land as "abc"), is refused whole.
// Names without the archive's UTF-8 flag are read as code page 932. See
// platform::unpackZipArchive for the rules. On any failure the archive is kept, the folder is as
// it was, and one log line says why: "unzipAndDeleteWithPath: <reason> (<path>)".
bool unzipAndDeleteWithPath(const QString& path);

}  // namespace Tool
