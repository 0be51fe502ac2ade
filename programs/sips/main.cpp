// sips: the project's image tool, standing in for the image program Linux lacks. It reports an
// image's properties and writes scaled copies, with the arguments the library's image operations
// send (see usageText).
#include "Properties.h"
#include "Resize.h"

#include <charconv>
#include <new>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Parses the command line into a property report or a resize, runs it, and turns the outcome into
// exit status 0 or 1. run() first sorts the words into options and files and only then checks the
// combination, so the options may come in different orders and a repeated one keeps its last
// value. Size and quality are checked before sips::resizeImage is called, so a bad value is
// refused before a file is opened. Failures travel as a message string to fail() or usageError(),
// while running out of memory arrives as an exception that main() catches.
constexpr int maximumSide = 65535;  // the largest side a JPEG can have

constexpr std::string_view usageText =
    "usage: sips -g allxml FILE\n"
    "       sips -s formatOptions QUALITY -Z PIXELS SOURCE --out TARGET\n"
    "       sips --help\n"
    "\n"
    "-g allxml      print the image's properties as an XML property list (read from the\n"
    "               file's headers only): pixelWidth, pixelHeight, format, hasAlpha,\n"
    "               samplesPerPixel, bitsPerSample, space, dpiWidth, dpiHeight, and\n"
    "               orientation, make and model where the file records them (from its\n"
    "               first EXIF block)\n"
    "-Z PIXELS      scale so that the longer side is PIXELS long, up or down, keeping the\n"
    "               proportions: 1 to 65535, and for a JPEG result at most 65500 (libjpeg's\n"
    "               limit); the orientation of the first EXIF block is applied to the\n"
    "               pixels, and every EXIF block then says upright\n"
    "--out TARGET   where the scaled image goes, in the source's format; it is written\n"
    "               beside TARGET and renamed into place, so TARGET is replaced whole or\n"
    "               not at all, and SOURCE may be TARGET itself\n"
    "-s formatOptions QUALITY\n"
    "               the compression quality of JPEG and WebP output: low (30), normal (60),\n"
    "               high (80, the default), best (100), or a whole number from 0 to 100\n"
    "\n"
    "Exit status: 0 on success, 1 on any failure, with a message on standard error.\n";

int fail(const std::string& message)
{
    std::fprintf(stderr, "sips: %s\n", message.c_str());
    return 1;
}

int usageError(const std::string& message)
{
    // The usage text is a string view, so its length is passed as the precision of %.*s, which
    // takes an int.
    std::fprintf(stderr, "sips: %s\n%.*s", message.c_str(), static_cast<int>(usageText.size()), usageText.data());
    return 1;
}

// Reads the whole text as an int or gives nullopt: empty text, a leading plus, trailing characters
// as in "80x" and values past the range of int all fail. A minus is accepted, so "-5" gives -5 and
// the callers must check the range.
std::optional<int> decimal(std::string_view text)
{
    int value = 0;
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use without reporting an error, so the end
    // pointer is what shows that text was left over.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int> quality(std::string_view text)
{
    if (text == "low")
        return 30;
    if (text == "normal")
        return 60;
    if (text == "high")
        return 80;
    if (text == "best")
        return 100;
    // The minus is refused here because the check below has only an upper bound: "-5" would
    // otherwise pass as a quality.
    if (text.empty() || text.front() == '-')
        return std::nullopt;
    const std::optional<int> number = decimal(text);
    if (!number || *number > 100)
        return std::nullopt;
    return number;
}

int printProperties(const std::string& path)
{
    std::string message;
    const std::optional<sips::Properties> properties = sips::imageProperties(path, message);
    if (!properties)
        return fail(message);
    const std::string document = sips::propertyListXml(*properties);
    // The flush brings out a write error that stdio's buffer still hides, such as a full disk
    // behind a redirect, while the exit status can still report it.
    if (std::fwrite(document.data(), 1, document.size(), stdout) != document.size() || std::fflush(stdout) != 0)
        return fail("cannot write the properties");
    return 0;
}

int run(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fwrite(usageText.data(), 1, usageText.size(), stdout);
        return 0;
    }

    std::optional<std::string> property;
    std::optional<std::string> qualityText;
    std::optional<std::string> sizeText;
    std::optional<std::string> target;
    std::vector<std::string> files;
    // Only the option words themselves are options, so a file named "-photo.jpg" is a file.
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& word = arguments[index];
        // An option takes the next word whatever it is, so "-g -Z" makes "-Z" the property name,
        // which is refused further down. An option with too few words after it falls through to
        // the "needs a value" branch.
        const bool hasValue = index + 1 < arguments.size();
        if (word == "-g" && hasValue) {
            property = arguments[++index];
        } else if (word == "-s" && index + 2 < arguments.size()) {
            if (arguments[index + 1] != "formatOptions")
                return usageError("unknown property to set: " + arguments[index + 1]);
            qualityText = arguments[index + 2];
            index += 2;
        } else if (word == "-Z" && hasValue) {
            sizeText = arguments[++index];
        } else if (word == "--out" && hasValue) {
            target = arguments[++index];
        } else if (word == "-g" || word == "-s" || word == "-Z" || word == "--out") {
            return usageError(word + " needs a value");
        } else {
            files.push_back(word);
        }
    }

    if (property) {
        if (*property != "allxml")
            return usageError("unknown property to get: " + *property);
        if (files.size() != 1 || sizeText || target || qualityText)
            return usageError("-g allxml takes exactly one file");
        return printProperties(files[0]);
    }
    // A quality given alone also counts as "nothing to do", since the choice of message looks only
    // at files, size and target.
    if (!sizeText || !target || files.size() != 1)
        return usageError(files.empty() && !sizeText && !target ? "nothing to do" : "-Z, one source and --out are needed");

    sips::ResizeRequest request;
    request.source = files[0];
    request.target = *target;
    const std::optional<int> size = decimal(*sizeText);
    if (!size || *size < 1 || *size > maximumSide)
        return fail("the size must be a whole number from 1 to 65535, not \"" + *sizeText + "\"");
    request.longerSide = *size;
    const std::optional<int> chosenQuality = quality(qualityText.value_or("high"));
    // The default "high" is a known word, so a failure here means that qualityText was given and
    // may be dereferenced for the message.
    if (!chosenQuality)
        return fail("the quality must be low, normal, high, best or a whole number from 0 to 100, not \"" + *qualityText + "\"");
    request.quality = *chosenQuality;
    std::string message;
    if (!sips::resizeImage(request, message))
        return fail(message);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Whatever was being written is a temporary file, removed as the stack unwinds.
        return fail("not enough memory for this image");
    }
}
