// Built outside the installation it uses (with CMake or with pkg-config and a plain compiler
// command) and run from its build folder: reads what the library gets through its stand-in
// programs, which it must find from where the library is installed, and reads a text file through
// its file:// URL with the libcurl that the library opens at that read (it links no libcurl).
//   library-check JPEG TEXT
#include <files/BrenvoPath.h>
#include <platform/system/StandInProgram.h>
#include <tool/Tool.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3)
        return 2;
    std::printf("hostinfo=%s\n", qPrintable(platform::standInProgram(QStringLiteral("hostinfo"))));
    std::printf("processor=%s\n", qPrintable(Tool::processorType()));
    const std::optional<QVariantMap> properties = BrenvoPath::imageFilePropertys(QString::fromLocal8Bit(argv[1]));
    if (!properties)
        return 1;
    std::printf("image=%lldx%lld %s\n", properties->value(QStringLiteral("pixelWidth")).toLongLong(),
                properties->value(QStringLiteral("pixelHeight")).toLongLong(),
                qPrintable(properties->value(QStringLiteral("format")).toString()));
    const QString text = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QFile file(text);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const bool read = Tool::readHttp(QStringLiteral("file://") + text) == QString::fromUtf8(file.readAll());
    std::printf("url=%s\n", read ? "read" : "not read");
    return 0;
}
