// Folder scanning on a subject path: recursive counts, sizes and path lists, the JPEG and ZIP
// name tests, and the shallow listings.
#include "files/BrenvoPath+Scan.h"

#include "files/BrenvoPath.h"
#include "platform/system/DirectoryWalk.h"
#include "platform/system/EmptyText.h"
#include "platform/system/Paths.h"

#include <limits>
#include <string_view>

namespace BrenvoPath BRENVO_EXPORT {
namespace {

using platform::WalkEntry;
using platform::WalkStep;

// The entry's own name is enough for the hidden test: it is the last component of its full path.
bool isQualifyingFile(const WalkEntry& entry)
{
    const platform::ItemKind kind = entry.kind();
    return (kind == platform::ItemKind::File || kind == platform::ItemKind::Other) && !entry.name().starts_with('.');
}

// Calls onFile for every qualifying file below the subject, until it answers Stop.
template <typename OnFile>
void forEachQualifyingFile(const QString& subject, OnFile&& onFile)
{
    // Nothing to report when the walk cannot start: the subject then simply holds no files.
    (void)platform::walkTree(platform::expandTilde(subject), [&](const WalkEntry& entry) {
        return isQualifyingFile(entry) ? onFile(entry) : WalkStep::Continue;
    });
}

QString fullPath(const QString& subject, std::string_view relativePath)
{
    const QByteArray native = QByteArray::fromRawData(relativePath.data(), static_cast<qsizetype>(relativePath.size()));
    return platform::joinPath(subject, platform::fromNativePath(native));
}

qint64 countQualifyingFiles(const QString& subject, qint64 cap)
{
    if (subject.isNull() || cap <= 0 || !isFolderPath(subject))
        return 0;
    qint64 count = 0;
    forEachQualifyingFile(subject, [&](const WalkEntry&) { return ++count >= cap ? WalkStep::Stop : WalkStep::Continue; });
    return count;
}

enum class Appends { FullPath, BareName };

QStringList matchingEntries(const QString& subject, bool (*test)(const QString&), Appends appends)
{
    QStringList matches;
    const std::optional<QStringList> names = directoryContents(subject);
    if (!names)
        return matches;
    for (const QString& name : *names) {
        if (test(name))
            matches.append(appends == Appends::FullPath ? platform::joinPath(subject, name) : name);
    }
    return matches;
}

QString joinedLines(const QString& subject, const QStringList& lines)
{
    if (subject.isNull())
        return {};
    QString text = platform::emptyText();
    text.reserve(100);
    text += lines.join(u'\n');
    return text;
}

}  // namespace

qint64 fileCount(const QString& subject)
{
    return countQualifyingFiles(subject, std::numeric_limits<qint64>::max());
}

qint64 fileCountToLimit(const QString& subject, qint64 limit)
{
    // limit + 1 would overflow for the largest limit; such a limit simply counts everything.
    const qint64 cap = limit == std::numeric_limits<qint64>::max() ? limit : limit + 1;
    return countQualifyingFiles(subject, cap);
}

bool isFileCountOver(const QString& subject, qint64 limit)
{
    if (subject.isNull())
        return false;
    return fileCountToLimit(subject, limit) > limit;
}

quint64 allFilesSize(const QString& subject)
{
    if (subject.isNull())
        return 0;
    if (!isFolderPath(subject))
        return fileSize(subject);
    quint64 total = 0;
    forEachQualifyingFile(subject, [&](const WalkEntry& entry) {
        // A file removed since it was listed adds nothing, as its fileSize would be 0.
        total += entry.ownSize().value_or(0);
        return WalkStep::Continue;
    });
    return total;
}

QString allFilePathString(const QString& subject)
{
    if (subject.isNull())
        return {};
    QString text = platform::emptyText();
    text.reserve(1000);
    forEachQualifyingFile(subject, [&](const WalkEntry& entry) {
        if (!text.isEmpty())
            text += u'\n';
        text += fullPath(subject, entry.relativePath());
        return WalkStep::Continue;
    });
    return text;
}

QStringList allFilePathArray(const QString& subject)
{
    QStringList paths;
    if (subject.isNull())
        return paths;
    forEachQualifyingFile(subject, [&](const WalkEntry& entry) {
        paths.append(fullPath(subject, entry.relativePath()));
        return WalkStep::Continue;
    });
    return paths;
}

bool hasSuffixJpeg(const QString& subject)
{
    const QString lower = subject.toLower();
    return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"));
}

bool isJpegFile(const QString& subject)
{
    return hasSuffixJpeg(subject) && !hasPrefixPeriod(subject);
}

bool hasSuffixZip(const QString& subject)
{
    return subject.toLower().endsWith(QLatin1String(".zip"));
}

bool isZipFile(const QString& subject)
{
    return hasSuffixZip(subject) && !hasPrefixPeriod(subject);
}

std::optional<QStringList> directoryContents(const QString& subject)
{
    if (subject.isNull())
        return std::nullopt;
    return platform::folderEntryNames(subject).toOptional();
}

QString directoryJpegPathString(const QString& subject)
{
    return joinedLines(subject, directoryJpegPathArray(subject));
}

QStringList directoryJpegPathArray(const QString& subject)
{
    return matchingEntries(subject, isJpegFile, Appends::FullPath);
}

QString directoryZipPathString(const QString& subject)
{
    return joinedLines(subject, directoryZipPathArray(subject));
}

QString directoryZipFileString(const QString& subject)
{
    return joinedLines(subject, matchingEntries(subject, isZipFile, Appends::BareName));
}

QStringList directoryZipPathArray(const QString& subject)
{
    return matchingEntries(subject, isZipFile, Appends::FullPath);
}

quint64 allFilesSize(const QStringList& subject)
{
    quint64 total = 0;
    // fileSize is 0 for whatever isFilePath turns down: folders and missing paths add nothing.
    for (const QString& path : subject)
        total += fileSize(path);
    return total;
}

}  // namespace BrenvoPath
