// Writing an XML property list whose top level is a dictionary of plain values.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace sips {

using PropertyValue = std::variant<bool, std::int64_t, double, std::string>;

// Keys in the order of std::map: sorted, so the output is the same on every run.
using Properties = std::map<std::string, PropertyValue>;

// The document: XML declaration, the plist 1.0 DOCTYPE, one <dict>. Texts are made valid UTF-8
// (invalid bytes become U+FFFD) and characters XML 1.0 cannot hold are dropped, so a camera's
// odd EXIF bytes never make the document unreadable.
[[nodiscard]] std::string propertyListXml(const Properties& properties);

}  // namespace sips
