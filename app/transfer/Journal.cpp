// The import journal's file: a first line that names the format, then each host folder and its
// work folder as the file system's bytes, every field ended by a NUL (names may hold line feeds).
#include "Journal.h"

#include "platform/system/DirectoryWalk.h"
#include "platform/system/FileHandle.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Log.h"
#include "platform/system/Paths.h"

#include <cerrno>

namespace Transfer {
namespace {

// Turns pairs of host and work folder into bytes and back, and clears away the journal or what a
// killed write left beside it. Writer and reader share this line, and the reader refuses bytes
// that do not begin with it before it splits anything. Reading has three outcomes: no journal, a
// list of at least one pair, or a failure.
const QByteArray kFormatLine = QByteArrayLiteral("ql-mask-preset import journal 1\n");

}  // namespace

QString journalPath(const HostFolders& host)
{
    return platform::joinPath(folderHoldingHostFolders(host), QStringLiteral(".ql-mask-preset-journal"));
}

platform::Status writeJournal(const QString& path, const QList<JournalEntry>& entries)
{
    QByteArray bytes = kFormatLine;
    for (const JournalEntry& entry : entries) {
        // The NUL is added as a char; as a string literal it would be empty and leave the fields
        // unseparated.
        bytes += platform::toNativePath(entry.hostFolder) + '\0';
        bytes += platform::toNativePath(entry.workFolder) + '\0';
    }
    return platform::writeFileDurably(path, bytes);
}

platform::Result<std::optional<QList<JournalEntry>>> readJournal(const QString& path)
{
    // Only a missing item means that there is no journal; one that is present but unreadable must
    // fail instead, or an interrupted switch would pass for none.
    if (platform::itemKindNoFollow(path) == platform::ItemKind::Missing)
        return std::optional<QList<JournalEntry>>();
    const std::optional<QByteArray> bytes = platform::readWholeFile(path);
    if (!bytes)
        return platform::Status::failure(EIO, QStringLiteral("cannot read the journal %1").arg(path));
    if (!bytes->startsWith(kFormatLine))
        return platform::Status::failure(EINVAL, QStringLiteral("the journal %1 is not in the known format").arg(path));
    QList<JournalEntry> entries;
    // One pair "A", "B" splits into "A", "B" and an empty piece. The format line alone gives just
    // the empty piece, so no entries remain and the check below fails it.
    QList<QByteArray> fields = bytes->mid(kFormatLine.size()).split('\0');
    fields.removeLast();  // after the last NUL
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
        entries.append({platform::fromNativePath(fields[i]), platform::fromNativePath(fields[i + 1])});
    if (entries.isEmpty())
        return platform::Status::failure(EINVAL, QStringLiteral("the journal %1 names no work folder").arg(path));
    return std::optional<QList<JournalEntry>>(std::move(entries));
}

platform::Status removeJournal(const QString& path)
{
    return platform::removeTree(path);
}

void removeJournalTemporaries(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // For a path directly under the root the slash is at 0, and left(0) would be empty.
    const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    // writeFileDurably's mkostemp name for the journal.
    const QString prefix = u'.' + platform::lastPathComponent(path) + u'.';
    const platform::Result<QStringList> names = platform::folderEntryNames(folder);
    if (!names) {
        platform::log(QStringLiteral("recovery: cannot read %1 to look for journal temporaries").arg(folder));
        return;
    }
    for (const QString& name : *names) {
        const QString temporary = platform::joinPath(folder, name);
        // The prefix begins with two dots, its own and that of the journal's name, so the journal
        // itself never matches.
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix) ||
            platform::itemKindNoFollow(temporary) != platform::ItemKind::File)
            continue;
        if (const platform::Status removed = platform::removeTree(temporary); !removed)
            platform::log(QStringLiteral("recovery: could not remove %1: %2").arg(temporary, removed.message));
    }
}

}  // namespace Transfer
