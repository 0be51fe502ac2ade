// The formats other than JPEG, through Qt's image reader and writer.
#pragma once

#include "PropertyList.h"

#include <optional>
#include <string>

namespace sips {

class SourceFile;

// The properties Qt's reader can give from the file's header (no pixels decoded); nullopt with
// a message when Qt cannot read the file as an image.
[[nodiscard]] std::optional<Properties> qtImageProperties(const SourceFile& source, const std::string& path,
                                                          std::string& message);

}  // namespace sips
