// The property-list document of the image tool's "-g allxml".
#include "PropertyList.h"

#include <QString>

#include <cstdio>

namespace sips {
namespace {

// Writes a property map as an XML property list. propertyListXml adds a key line and a value line
// per entry, valueXml picks the element from the type the variant holds, and keys and string
// values pass through escaped.
std::string escaped(const std::string& raw)
{
    const QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    QString kept;
    kept.reserve(text.size());
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        // Below 0x20, XML 1.0 permits only tab, line feed and carriage return, and escaping cannot
        // make the others legal, so they are dropped.
        if (code < 0x20 && code != u'\t' && code != u'\n' && code != u'\r')
            continue;
        if (code == 0xFFFE || code == 0xFFFF)
            continue;
        kept.append(character);
    }
    return kept.toHtmlEscaped().toStdString();
}

std::string valueXml(const PropertyValue& value)
{
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag ? "<true/>" : "<false/>";
    if (const std::int64_t* number = std::get_if<std::int64_t>(&value))
        return "<integer>" + std::to_string(*number) + "</integer>";
    if (const double* real = std::get_if<double>(&value)) {
        char text[64];
        // Six decimals, so 72 is written as 72.000000.
        std::snprintf(text, sizeof text, "%.6f", *real);
        return std::string("<real>") + text + "</real>";
    }
    // String is the one alternative left here, so std::get cannot throw for a wrong type.
    return "<string>" + escaped(std::get<std::string>(value)) + "</string>";
}

}  // namespace

std::string propertyListXml(const Properties& properties)
{
    std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : properties)
        document += "\t<key>" + escaped(key) + "</key>\n\t" + valueXml(value) + "\n";
    document += "</dict>\n</plist>\n";
    return document;
}

}  // namespace sips
