// Fuzz target: the image tool's JPEG path, its properties and its scaling, as the program runs
// them. The input is the JPEG file; its last byte picks the longer side of the result (1 to 48
// pixels) and the quality. A result must read back as a JPEG of the size the properties of the
// source promise, turned upright; a failed run must leave nothing in the target's folder.
#include "FuzzCheck.h"
#include "Sandbox.h"

#include "Properties.h"
#include "Resize.h"

#include <algorithm>

namespace {

std::int64_t integer(const sips::Properties& properties, const char* key, std::int64_t otherwise)
{
    const auto found = properties.find(key);
    if (found == properties.end())
        return otherwise;
    const auto* value = std::get_if<std::int64_t>(&found->second);
    fuzzing::check(value != nullptr, "a numeric property is not an integer");
    return *value;
}

// More pixels than this are skipped: decoding them costs the fuzzer time, and finds nothing new.
constexpr std::int64_t maximumPixels = std::int64_t{4} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return 0;  // not the JPEG path
    const fs::path& folder = fuzzing::sandboxFolder("jpeg");
    const fs::path source = folder / "source.jpg";
    const fs::path target = folder / "target.jpg";
    fs::remove(target);
    fuzzing::writeFile(source, std::string(reinterpret_cast<const char*>(data), size));

    std::string message;
    const std::optional<sips::Properties> properties = sips::imageProperties(source.string(), message);
    if (!properties)
        return 0;
    const std::int64_t width = integer(*properties, "pixelWidth", 0);
    const std::int64_t height = integer(*properties, "pixelHeight", 0);
    fuzzing::check(width > 0 && height > 0, "the properties give an empty image");
    if (width * height > maximumPixels)
        return 0;

    sips::ResizeRequest request;
    request.source = source.string();
    request.target = target.string();
    request.longerSide = 1 + data[size - 1] % 48;
    request.quality = data[size - 1] % 101;
    if (!sips::resizeImage(request, message)) {
        fuzzing::check(!message.empty(), "a failed resize says nothing of why");
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            fuzzing::check(entry.path() == source, "a failed resize left a file behind");
        return 0;
    }

    const std::optional<sips::Properties> result = sips::imageProperties(target.string(), message);
    fuzzing::check(result.has_value(), "the result cannot be read");
    const auto format = result->find("format");
    fuzzing::check(format != result->end() && format->second == sips::PropertyValue(std::string("jpeg")),
                   "the result is not a JPEG");
    // Orientations 5 to 8 turn the picture a quarter, so its sides trade places.
    const std::int64_t orientation = integer(*properties, "orientation", 1);
    const bool sideways = orientation >= 5 && orientation <= 8;
    const sips::ScaledSize expected = sips::scaledSize(static_cast<int>(sideways ? height : width),
                                                       static_cast<int>(sideways ? width : height), request.longerSide);
    fuzzing::check(integer(*result, "pixelWidth", 0) == expected.width && integer(*result, "pixelHeight", 0) == expected.height,
                   "the result is not the size the source's properties promise");
    fuzzing::check(integer(*result, "orientation", 1) == 1, "the result is not upright");
    return 0;
}
