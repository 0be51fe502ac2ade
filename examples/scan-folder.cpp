// Scans a folder and everything in it: how many files, how many bytes, and the JPEG files.
//   scan-folder FOLDER
#include <files/BrenvoPath.h>
#include <tool/Tool.h>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: scan-folder FOLDER\n");
        return 2;
    }
    const QString folder = arguments.at(1);  // "~" is expanded
    if (!BrenvoPath::isFolderPath(folder)) {
        std::fprintf(stderr, "not a folder: %s\n", qPrintable(folder));
        return 1;
    }
    // Files whose own name begins with "." are left out; hidden folders are entered.
    const qint64 files = BrenvoPath::fileCount(folder);
    const quint64 bytes = BrenvoPath::allFilesSize(folder);
    std::printf("files: %lld\n", static_cast<long long>(files));
    std::printf("bytes: %llu (%s)\n", static_cast<unsigned long long>(bytes),
                qPrintable(Tool::autoDataByteStringWithByte(static_cast<double>(bytes))));
    for (const QString& jpeg : BrenvoPath::directoryJpegPathArray(folder))
        std::printf("jpeg: %s\n", qPrintable(jpeg));
    return 0;
}
