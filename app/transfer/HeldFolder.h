// A folder held open by its descriptor, so that listing it and moving entries between two held
// folders names only the entries: no long path is looked up again for each of thousands of moves.
#pragma once

#include "platform/system/Descriptor.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Result.h"
#include "platform/system/Status.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace platform {

// One entry directly inside a held folder: its name as the file system's bytes, and whether it is
// a real folder (a link to a folder is not one) as the folder listing tells it, the file system
// asked only when the listing does not say.
struct HeldEntry {
    QByteArray name;           // the file system's bytes
    bool isFolder = false;     // a real folder, not a link to one
    bool kindUnknown = false;  // the listing did not tell and the file system could not be asked
};

// An open descriptor of a folder and the path it was opened by, for logs; moves and listings go
// through the descriptor.
class HeldFolder {
public:
    // Opens the folder at path; a final link to a folder is followed. Fails, saying why, when it
    // is missing, not a folder or cannot be opened.
    [[nodiscard]] static Result<HeldFolder> open(const QString& path);

    // Opens the folder name directly inside this one; a link there is never followed.
    [[nodiscard]] Result<HeldFolder> openFolder(const QByteArray& name) const;

    // The path the folder was opened by.
    [[nodiscard]] const QString& path() const { return path_; }
    // The path of the entry name inside it, for logs and for calls that take paths.
    [[nodiscard]] QString pathOf(const QByteArray& name) const;
    // The open descriptor, valid while this object lives.
    [[nodiscard]] int descriptor() const { return descriptor_.get(); }

    // The entries, hidden ones included, without "." and "..", in the file system's order; fails
    // when the folder cannot be read to its end.
    [[nodiscard]] Result<std::vector<HeldEntry>> entries() const;

    // The kind of the entry itself, a link not followed (lstat).
    [[nodiscard]] ItemKind kindOf(const QByteArray& name) const;

private:
    HeldFolder(Descriptor descriptor, QString path) : descriptor_(std::move(descriptor)), path_(std::move(path)) {}

    Descriptor descriptor_;
    QString path_;
};

// Renames the entry name of from to toName in to, both on one file system, never replacing what is
// there (EEXIST then), as moveItem does.
[[nodiscard]] Status moveEntry(const HeldFolder& from, const QByteArray& name, const HeldFolder& to, const QByteArray& toName);

// Renames the entry name of from, which the caller knows is no folder, to the same name in to in
// one step, replacing a non-folder there (a link itself, never written through). A folder there
// is never replaced: that fails with EISDIR and leaves both alone.
[[nodiscard]] Status replaceEntry(const HeldFolder& from, const QByteArray& name, const HeldFolder& to);

// Removes the entry name of folder when it is no folder (EISDIR when it is one).
[[nodiscard]] Status removeNonFolderEntry(const HeldFolder& folder, const QByteArray& name);

// Removes the entry name of folder when it is an empty folder.
[[nodiscard]] Status removeEmptyEntry(const HeldFolder& folder, const QByteArray& name);

}  // namespace platform
