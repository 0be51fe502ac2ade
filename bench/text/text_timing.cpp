// The text operations as whole processes, for bench/text/text_bench.py, which runs them against
// Python's csv module and sed on the same files:
//
//   text-timing csv FILE                  every line of FILE split with BrenvoCsv::csvStringSeparate
//   text-timing csv-line FILE             the whole of FILE split as one line
//   text-timing replace FILE SEARCH WITH  BrenvoReplace::replaceOfString on the whole of FILE, the
//                                         result written to standard output as UTF-8
//
// The file is read whole; csv prints the number of lines and fields, and exits 1 when the file
// cannot be read.
#include "text/BrenvoCsv.h"
#include "text/BrenvoReplace.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace {

std::optional<QByteArray> readWhole(const char* path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Lines end at LF; a CR before it belongs to the line end too, as in Python's csv module.
int splitLines(const QByteArray& bytes)
{
    qint64 lines = 0;
    qint64 fields = 0;
    const char* const data = bytes.constData();
    qsizetype start = 0;
    while (start < bytes.size()) {
        const void* found = std::memchr(data + start, '\n', size_t(bytes.size() - start));
        const qsizetype end = found != nullptr ? static_cast<const char*>(found) - data : bytes.size();
        qsizetype length = end - start;
        if (length > 0 && data[start + length - 1] == '\r')
            --length;
        const std::optional<QStringList> split =
            BrenvoCsv::csvStringSeparate(QString::fromUtf8(data + start, length));
        fields += split ? split->size() : 0;
        ++lines;
        start = end + 1;
    }
    std::printf("%lld lines, %lld fields\n", static_cast<long long>(lines), static_cast<long long>(fields));
    return 0;
}

int splitOneLine(QByteArray bytes)
{
    const QString subject = QString::fromUtf8(bytes);
    bytes = QByteArray();
    const std::optional<QStringList> split = BrenvoCsv::csvStringSeparate(subject);
    std::printf("1 line, %lld fields\n", static_cast<long long>(split ? split->size() : 0));
    return 0;
}

int replace(QByteArray bytes, const char* search, const char* withString)
{
    QString subject = QString::fromUtf8(bytes);
    bytes = QByteArray();
    const QString result =
        BrenvoReplace::replaceOfString(subject, QString::fromUtf8(search), QString::fromUtf8(withString));
    subject = QString();
    // Written a slice at a time, so the output adds no whole copy of its own.
    constexpr qsizetype kSlice = qsizetype(1) << 20;
    for (qsizetype start = 0; start < result.size(); start += kSlice) {
        const QByteArray slice = QStringView(result).sliced(start, std::min(kSlice, result.size() - start)).toUtf8();
        if (std::fwrite(slice.constData(), 1, size_t(slice.size()), stdout) != size_t(slice.size()))
            return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool csv = argc == 3 && std::strcmp(argv[1], "csv") == 0;
    const bool csvLine = argc == 3 && std::strcmp(argv[1], "csv-line") == 0;
    const bool replacing = argc == 5 && std::strcmp(argv[1], "replace") == 0;
    if (!csv && !csvLine && !replacing) {
        std::fprintf(stderr, "usage: text-timing csv FILE | csv-line FILE | replace FILE SEARCH WITH\n");
        return 2;
    }
    std::optional<QByteArray> bytes = readWhole(argv[2]);
    if (!bytes) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    if (csv)
        return splitLines(*bytes);
    if (csvLine)
        return splitOneLine(std::move(*bytes));
    return replace(std::move(*bytes), argv[3], argv[4]);
}
