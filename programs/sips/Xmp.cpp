// Finding tiff:Orientation in the XMP packet's text.
#include "Xmp.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace sips {
namespace {

constexpr std::string_view xmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);

// Sets the digit that follows each occurrence of prefix to '1' when it is a lone digit before
// the closing character.
void resetAfter(std::vector<std::uint8_t>& block, std::string_view prefix, char closing)
{
    auto at = block.begin();
    while (true) {
        at = std::search(at, block.end(), prefix.begin(), prefix.end());
        if (at == block.end())
            return;
        at += static_cast<std::ptrdiff_t>(prefix.size());
        if (block.end() - at >= 2 && *at >= '1' && *at <= '8' && *(at + 1) == static_cast<std::uint8_t>(closing))
            *at = '1';
    }
}

}  // namespace

bool isXmp(const std::vector<std::uint8_t>& block)
{
    return block.size() >= xmpSignature.size() && std::memcmp(block.data(), xmpSignature.data(), xmpSignature.size()) == 0;
}

void resetXmpOrientation(std::vector<std::uint8_t>& block)
{
    resetAfter(block, "tiff:Orientation=\"", '"');
    resetAfter(block, "tiff:Orientation='", '\'');
    resetAfter(block, "<tiff:Orientation>", '<');
}

}  // namespace sips
