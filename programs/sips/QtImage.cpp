// PNG, GIF, BMP, WebP, TIFF and whatever else Qt's image plugins read: properties from the
// reader, and resizing with the project's Lanczos filter (Qt's own smooth scaling aliases).
#include "QtImage.h"

#include "Files.h"
#include "Lanczos.h"
#include "Resize.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPixelFormat>

#include <cstring>
#include <optional>
#include <utility>

namespace sips {
namespace {

// Opens the source's descriptor as a QFile, so Qt reads exactly the file that was checked.
bool openDevice(QFile& file, const SourceFile& source, const std::string& path, std::string& message)
{
    if (!file.open(source.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        message = path + ": cannot be read";
        return false;
    }
    return true;
}

std::string formatName(const QByteArray& format)
{
    return format.toLower().toStdString();
}

// The source read whole, turned as its orientation says, and its format; a null image, with the
// message set, when it cannot be read or its format not written back.
QImage readImage(QFile& file, const ResizeRequest& request, QByteArray& format, std::string& message)
{
    // Qt refuses images above 128 MiB by default (32 megapixels with alpha); the tool allows up
    // to 1 GiB, still a bound against a forged header, and large enough for real photographs.
    QImageReader::setAllocationLimit(1024);
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    format = reader.format();
    if (format.isEmpty()) {
        message = request.source + ": not an image file that can be read";
        return {};
    }
    if (!QImageWriter::supportedImageFormats().contains(format)) {
        message = request.source + ": " + formatName(format) + " images can be read but not written";
        return {};
    }
    QImage image = reader.read();
    if (image.isNull())
        message = request.source + ": " + reader.errorString().toStdString();
    return image;
}

// Converts the image to the 8-bit layout the filter takes and gives its channel count.
int toFilterFormat(QImage& image)
{
    if (image.hasAlphaChannel()) {
        // Premultiplied, so a transparent pixel's colour does not bleed into its neighbours.
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
        return 4;
    }
    if (image.isGrayscale()) {
        image.convertTo(QImage::Format_Grayscale8);
        return 1;
    }
    image.convertTo(QImage::Format_RGB888);
    return 3;
}

// The image scaled to size with the Lanczos filter, the source let go as soon as it is read; a
// null image when the result cannot be allocated.
QImage resampled(QImage image, const ScaledSize& size, int channels)
{
    QImage scaled(size.width, size.height, image.format());
    if (scaled.isNull())
        return scaled;
    int outputRow = 0;
    const std::size_t rowBytes = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(channels);
    LanczosResampler resampler(image.width(), image.height(), size.width, size.height, channels, [&](const std::uint8_t* row) {
        std::memcpy(scaled.scanLine(outputRow++), row, rowBytes);
        return true;
    });
    for (int y = 0; y < image.height(); ++y)
        (void)resampler.pushRow(image.constScanLine(y));
    return scaled;
}

// Writes the image in the source's format (at the requested quality where the format has one)
// and puts it in place.
bool writeImage(const QImage& image, const QByteArray& format, const ResizeRequest& request, std::string& message)
{
    std::optional<TargetFile> target = TargetFile::create(request.target, message);
    if (!target)
        return false;
    QFile output;
    if (!output.open(target->descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        message = request.target + ": cannot be written";
        return false;
    }
    QImageWriter writer(&output, format);
    if (format == "jpeg" || format == "jpg" || format == "webp")
        writer.setQuality(request.quality);
    if (!writer.write(image)) {
        message = request.target + ": " + writer.errorString().toStdString();
        return false;
    }
    // QFile buffers: the last piece reaches the file only here, and close() would drop its error
    // (a full disk), leaving a cut image to be put in place.
    if (!output.flush()) {
        message = request.target + ": " + output.errorString().toStdString();
        return false;
    }
    output.close();
    return target->commit(message);
}

}  // namespace

std::optional<Properties> qtImageProperties(const SourceFile& source, const std::string& path, std::string& message)
{
    QFile file;
    if (!openDevice(file, source, path, message))
        return std::nullopt;
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (reader.format().isEmpty() || !size.isValid()) {
        message = path + ": not an image file that can be read";
        return std::nullopt;
    }
    Properties properties;
    properties["format"] = formatName(reader.format());
    properties["pixelWidth"] = std::int64_t{size.width()};
    properties["pixelHeight"] = std::int64_t{size.height()};
    const QImage::Format pixels = reader.imageFormat();
    const QPixelFormat layout = QImage::toPixelFormat(pixels);
    const bool gray = pixels == QImage::Format_Grayscale8 || pixels == QImage::Format_Grayscale16 ||
                      pixels == QImage::Format_Mono || pixels == QImage::Format_MonoLSB;
    const bool alpha = layout.alphaUsage() == QPixelFormat::UsesAlpha;
    const int samples = (gray ? 1 : 3) + (alpha ? 1 : 0);
    properties["hasAlpha"] = alpha;
    properties["space"] = std::string(gray ? "Gray" : "RGB");
    properties["samplesPerPixel"] = std::int64_t{samples};
    const int bits = pixels == QImage::Format_Invalid ? 8 : static_cast<int>(layout.bitsPerPixel());
    properties["bitsPerSample"] = std::int64_t{pixels == QImage::Format_Indexed8 || bits <= 8 ? 8 : std::max(8, bits / samples)};
    // Qt's reader gives the resolution only with the pixels; without it, the usual 72.
    properties["dpiWidth"] = 72.0;
    properties["dpiHeight"] = 72.0;
    const QImageIOHandler::Transformations turn = reader.transformation();
    if (turn != QImageIOHandler::TransformationNone) {
        static const std::pair<QImageIOHandler::Transformations, int> orientations[] = {
            {QImageIOHandler::TransformationMirror, 2},   {QImageIOHandler::TransformationRotate180, 3},
            {QImageIOHandler::TransformationFlip, 4},     {QImageIOHandler::TransformationFlipAndRotate90, 5},
            {QImageIOHandler::TransformationRotate90, 6}, {QImageIOHandler::TransformationMirrorAndRotate90, 7},
            {QImageIOHandler::TransformationRotate270, 8}};
        for (const auto& [transformation, orientation] : orientations) {
            if (turn == transformation)
                properties["orientation"] = std::int64_t{orientation};
        }
    }
    return properties;
}

bool resizeWithQt(const SourceFile& source, const ResizeRequest& request, std::string& message)
{
    QFile file;
    if (!openDevice(file, source, request.source, message))
        return false;
    QByteArray format;
    QImage image = readImage(file, request, format, message);
    if (image.isNull())
        return false;
    const int channels = toFilterFormat(image);
    const ScaledSize size = scaledSize(image.width(), image.height(), request.longerSide);
    // The result is held whole before it is written; a small image enlarged to 65535 pixels
    // would otherwise claim up to 16 GiB.
    if (static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * static_cast<std::size_t>(channels) >
        maximumHeldBytes) {
        message = request.source + ": a result of " + std::to_string(size.width) + " by " + std::to_string(size.height) +
                  " pixels is too large to hold";
        return false;
    }
    const QImage scaled = resampled(std::move(image), size, channels);
    if (scaled.isNull()) {
        message = request.target + ": not enough memory for a " + std::to_string(size.width) + " by " +
                  std::to_string(size.height) + " image";
        return false;
    }
    return writeImage(scaled, format, request, message);
}

}  // namespace sips
