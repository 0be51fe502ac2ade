// Path texts: "~" expansion, joining and the last component.
#include "platform/Paths.h"

#include <QFile>

#include <cerrno>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

// Looks a home folder up in the user database; an empty name means the real user.
QString userDatabaseHome(const QByteArray& userName)
{
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no suggestion; the size is only a first guess, which the loop
    // below can enlarge.
    std::vector<char> buffer(static_cast<size_t>(suggested > 0 ? suggested : 16384));
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        const int rc = userName.isEmpty()
                           ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                           : getpwnam_r(userName.constData(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit. From 16384 the buffer doubles up to 1048576 bytes; a
        // further ERANGE there counts as a failed lookup.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // An unknown user shows up as rc 0 with a null result, so both are tested.
        if (rc != 0 || found == nullptr || found->pw_dir == nullptr)
            return {};
        // pw_dir points into the local buffer, so its bytes are copied before returning.
        return fromNativePath(QByteArray(found->pw_dir));
    }
}

// Stops at one character so the root survives: "/a//" becomes "/a", "//" becomes "/".
QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

}  // namespace

QString homeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return fromNativePath(home);
    return userDatabaseHome({});
}

QString expandTilde(const QString& path)
{
    if (!path.startsWith(u'~'))
        return path;
    const qsizetype slash = path.indexOf(u'/');
    // For "~bob/docs" the slash is at 4, giving "bob"; "~" and "~/docs" give an empty name, the
    // current user.
    const QString userName = path.mid(1, slash < 0 ? -1 : slash - 1);
    // The user database would read a name only up to a NUL, and the NUL would vanish with it.
    if (userName.contains(QChar(u'\0')))
        return path;
    const QString home = userName.isEmpty() ? homeFolder() : userDatabaseHome(toNativePath(userName));
    if (home.isEmpty())
        return path;
    if (slash < 0)
        return withoutTrailingSlashes(home);
    return joinPath(home, path.mid(slash + 1));
}

// Leading slashes of the component are dropped, so it stays below path: "/a/" and "/b/" give
// "/a/b". With an empty path, "/b" becomes the relative "b".
QString joinPath(const QString& path, const QString& component)
{
    qsizetype start = 0;
    while (start < component.size() && component.at(start) == u'/')
        ++start;
    const QString tail = component.mid(start);
    if (path.isEmpty())
        return withoutTrailingSlashes(tail);
    QString head = withoutTrailingSlashes(path);
    if (tail.isEmpty())
        return head;
    // Only the root still ends in a slash here; adding another would make "//etc" of "/" and
    // "etc".
    if (!head.endsWith(u'/'))
        head += u'/';
    return withoutTrailingSlashes(head + tail);
}

// "/a/b/" gives "b", a text without slashes is returned whole, and an empty one stays empty.
QString lastPathComponent(const QString& path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed == QStringLiteral("/"))
        return trimmed;
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

bool isUsablePath(const QString& path)
{
    return !path.isEmpty() && !path.contains(QChar(u'\0'));
}

QByteArray toNativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString fromNativePath(const QByteArray& bytes)
{
    return QFile::decodeName(bytes);
}

}  // namespace platform
