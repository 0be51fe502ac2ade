// The import journal's file: a first line that names the format, then each host folder and its
// work folder as the file system's bytes, every field ended by a NUL (names may hold line feeds).
#include "Journal.h"

#include "platform/FileHandle.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace Transfer {
namespace {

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
        bytes += platform::toNativePath(entry.hostFolder) + '\0';
        bytes += platform::toNativePath(entry.workFolder) + '\0';
    }
    return platform::writeFileDurably(path, bytes);
}

std::optional<QList<JournalEntry>> readJournal(const QString& path)
{
    if (platform::itemKindNoFollow(path) == platform::ItemKind::Missing)
        return std::nullopt;
    QList<JournalEntry> entries;
    const std::optional<QByteArray> bytes = platform::readWholeFile(path);
    if (!bytes || !bytes->startsWith(kFormatLine))
        return entries;
    QList<QByteArray> fields = bytes->mid(kFormatLine.size()).split('\0');
    fields.removeLast();  // after the last NUL
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
        entries.append({platform::fromNativePath(fields[i]), platform::fromNativePath(fields[i + 1])});
    return entries;
}

platform::Status removeJournal(const QString& path)
{
    return platform::removeTree(path);
}

}  // namespace Transfer
