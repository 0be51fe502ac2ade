// The application bundle: version, resources and localised texts.
#include "platform/Bundle.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <QCoreApplication>

#include <climits>

#include <unistd.h>

namespace platform {

// Finds what is installed with the program by starting from the running executable, and looks up
// localised texts. The link in /proc/self/exe gives the executable's folder, that folder gives the
// candidate folders, and the first candidate that holds a fitting file wins. An executable path
// that cannot be read travels on as an empty text, and the folders derived from it drop out. No
// result is kept, so each lookup reads the link and probes the file system again.
QString bundleVersion()
{
    return QString::fromUtf8(BRENVO_BUNDLE_VERSION);
}

QString executablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a path that is too long without reporting it, so a result that fills the whole
    // buffer may be incomplete and counts as a failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    // The length is passed on because readlink writes no terminating NUL.
    return fromNativePath(QByteArray(buffer, static_cast<qsizetype>(length)));
}

QString executableFolder()
{
    const QString executable = executablePath();
    if (executable.isEmpty())
        return {};
    return executable.left(executable.lastIndexOf(u'/'));
}

QStringList resourceFolders()
{
    const QString folder = executableFolder();
    if (folder.isEmpty())
        return {};
    return {joinPath(folder, QStringLiteral("resources")),
            joinPath(joinPath(folder, QStringLiteral("..")), QString::fromUtf8(BRENVO_DATA_FOLDER))};
}

QString resourcePath(const QString& name, const QString& type)
{
    if (name.isEmpty())
        return {};
    const QString fileName = type.isEmpty() ? name : name + u'.' + type;
    for (const QString& folder : resourceFolders()) {
        const QString candidate = joinPath(folder, fileName);
        // itemKind follows links, so a link to a file counts, while a folder of that name is
        // passed over.
        if (itemKind(candidate) == ItemKind::File)
            return candidate;
    }
    return {};
}

QStringList standInProgramFolders()
{
    QStringList folders;
    const QByteArray fromEnvironment = qgetenv("BRENVO_LIBEXEC_DIR");
    if (!fromEnvironment.isEmpty())
        folders.append(fromNativePath(fromEnvironment));
    const QString folder = executableFolder();
    if (!folder.isEmpty())
        folders.append(joinPath(joinPath(folder, QStringLiteral("..")), QStringLiteral("libexec/brenvo")));
    // Added unconditionally, so the list is never empty and standInProgram may call last() on it.
    folders.append(QString::fromUtf8(BRENVO_LIBEXEC_FOLDER));
    return folders;
}

QString standInProgram(const QString& name)
{
    const QStringList folders = standInProgramFolders();
    for (const QString& folder : folders) {
        const QString candidate = joinPath(folder, name);
        if (isExecutableFile(candidate))
            return candidate;
    }
    return joinPath(folders.last(), name);
}

QString localizedString(const QString& key, const QString& value, const QString& table)
{
    const QByteArray context = table.isEmpty() ? QByteArrayLiteral("Localizable") : table.toUtf8();
    const QByteArray source = key.toUtf8();
    const QString translated = QCoreApplication::translate(context.constData(), source.constData());
    // translate() hands the source text back when no translator has an entry for it.
    if (translated == key && !value.isEmpty())
        return value;
    return translated;
}

}  // namespace platform
