// A program for the tests of the libraries opened at the first use: it says which of libarchive and
// GIO are mapped into it, then takes each step given and says it again after each one.
//   brenvo_test_first_use STEP...
// A step is "read:ARCHIVE" (platform::readZipArchive), "unpack:ARCHIVE:FOLDER"
// (platform::unpackZipArchive) or "trash:PATH" (platform::moveToTrash). Prints "mapped: NAMES"
// ("mapped: none" for neither), and "STEP: ok" or "STEP: failed: MESSAGE" for a step.
#include "platform/system/Trash.h"
#include "platform/system/ZipExtraction.h"
#include "platform/system/ZipReading.h"

#include "MappedLibrary.h"

#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

// The libraries watched, by the start of their file names.
const char* const watched[] = {"libarchive", "libgio"};

void reportMapping()
{
    QStringList mapped;
    for (const char* library : watched) {
        if (testsupport::isMapped(library))
            mapped.append(QLatin1String(library));
    }
    mapped.sort();
    std::printf("mapped: %s\n", mapped.isEmpty() ? "none" : mapped.join(u' ').toUtf8().constData());
}

platform::Status take(const QStringList& step)
{
    const QString& kind = step[0];
    if (kind == QStringLiteral("read") && step.size() == 2)
        return platform::readZipArchive(step[1], [](const platform::ZipEntryHeader&, const platform::ZipDataReader&) {
            return platform::Status::success();
        });
    if (kind == QStringLiteral("unpack") && step.size() == 3)
        return platform::unpackZipArchive(step[1], step[2]);
    if (kind == QStringLiteral("trash") && step.size() == 2)
        return platform::moveToTrash(step[1]);
    return platform::Status::failure(EINVAL, QStringLiteral("no such step"));
}

}  // namespace

int main(int argc, char** argv)
{
    reportMapping();
    for (int index = 1; index < argc; ++index) {
        const QString step = QString::fromUtf8(argv[index]);
        const platform::Status status = take(step.split(u':'));
        std::printf("%s: %s\n", argv[index],
                    status ? "ok" : (QStringLiteral("failed: ") + status.message).toUtf8().constData());
        reportMapping();
    }
    return 0;
}
