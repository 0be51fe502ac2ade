// Unpacking a ZIP archive into a folder with libarchive, all or nothing.
#pragma once

#include "brenvo/Export.h"

#include "platform/system/Status.h"

#include <QString>

namespace platform BRENVO_EXPORT {

// Unpacks the ZIP archive at archivePath into destination (an existing folder), streaming: memory
// stays flat whatever the archive's size. Paths are used as given ("~" is not expanded).
//
// Every entry is checked before anything is written, and the whole archive is refused when one
// would land outside destination: a "../" or "..\" component, an absolute name, a Windows drive
// letter ("C:..."), a symbolic link whose target leaves the folder (whether or not anything is
// written through it), a hard link to a name outside. "\" counts as a separator, in these checks
// and in the names and link targets laid down, as the Windows programs that write it mean it.
// A link target may climb with leading ".." components, but not after a name ("a/../.." is
// refused), since a ".." met after another link could climb out. Encrypted entries, entries
// other than files, folders and links, and an entry name that holds a NUL byte (in the central
// directory or in the local header: "abc\0def" would otherwise land as "abc") refuse the archive
// too. An archive without a usable central directory is read header by header; one of those
// whose entries cannot be followed that way (a length stored after the data) is refused.
//
// Entry names with the archive's UTF-8 flag are read as UTF-8; the others as code page 932 (the
// names Japanese Windows writes), or as their bytes unchanged when they are not valid in it.
// Files keep their stored modification times and permission bits, never set-user-id,
// set-group-id or sticky; empty folders are made.
//
// The entries are unpacked into a new hidden staging folder inside destination and, once every
// one is there, moved into place by mergeFolderInto (files of the same name replaced, folders
// merged; a clash of kinds, or a link in destination where the archive has a folder, moves
// nothing). On any failure the staging folder is removed and destination is left as it was; the
// archive itself is never changed. The failure's message says why, in a few words.
//
// An archive with a central directory is unpacked by several threads (up to 8, as the machine
// has cores and the archive has work), each reading its own run of the files straight from the
// archive, once the folders and links are laid down in the archive's order; the failure of any
// one fails the whole. Where the order of the entries decides the outcome (a name that comes
// twice, an entry below one that is not a folder, a hard link) and where the data are compressed
// other than by deflating, one pass over the archive unpacks it in order.
//
// libarchive (libarchive.so.13) is opened at the first archive read or unpacked, not linked.
// Where it cannot be used (missing, or lacking a function), this fails, before anything is
// written, with ELIBACC and a message that names it and the loader's reason, logged once.
[[nodiscard]] Status unpackZipArchive(const QString& archivePath, const QString& destination);

}  // namespace platform
