// The names of the entries directly inside one folder, read with opendir/readdir.
#include "platform/FolderEntries.h"

#include "platform/Paths.h"

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Runs on each return once the stream exists; closedir also closes the descriptor that fdopendir
// took over.
struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

std::optional<QStringList> folderEntryNames(const QString& folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    int descriptor = -1;
    do {
        descriptor = ::open(toNativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return std::nullopt;
    std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(descriptor));
    // A failed fdopendir leaves the descriptor with this function, so it is closed by hand here
    // and nowhere else.
    if (!directory) {
        ::close(descriptor);
        return std::nullopt;
    }
    QStringList names;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        names.append(fromNativePath(name));
    }
    // A failure midway drops the names gathered so far, so a partial list never passes for a whole
    // one.
    if (errno != 0)
        return std::nullopt;
    return names;
}

}  // namespace platform
