// Scales a JPEG so that its longer side has the given number of pixels, through the library's image
// tool, and prints the properties of the result.
//   resize-jpeg SOURCE TARGET PIXELS
#include <files/BrenvoPath.h>
#include <tool/Tool.h>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    bool isNumber = false;
    const int pixels = arguments.size() == 4 ? arguments.at(3).toInt(&isNumber) : 0;
    if (!isNumber || pixels < 1) {
        std::fprintf(stderr, "usage: resize-jpeg SOURCE TARGET PIXELS\n");
        return 2;
    }
    if (!Tool::jpegFileResizeWithPath(arguments.at(1), arguments.at(2), Tool::ResizeWidePix{pixels}, QStringLiteral("high"))) {
        std::fprintf(stderr, "could not resize %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    const std::optional<QVariantMap> properties = BrenvoPath::imageFilePropertys(arguments.at(2));
    if (!properties) {
        std::fprintf(stderr, "could not read %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    std::printf("%s: %lld x %lld %s\n", qPrintable(arguments.at(2)), properties->value(QStringLiteral("pixelWidth")).toLongLong(),
                properties->value(QStringLiteral("pixelHeight")).toLongLong(),
                qPrintable(properties->value(QStringLiteral("format")).toString()));
    return 0;
}
