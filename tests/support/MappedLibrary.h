// Whether a library is mapped into this process, for the probe programs of the tests that check
// when a library is opened.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace testsupport {

// True when a file whose name begins with prefix ("libcurl") is mapped into this process.
inline bool isMapped(std::string_view prefix)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::string::size_type slash = line.rfind('/');
        if (slash != std::string::npos && std::string_view(line).substr(slash + 1).starts_with(prefix))
            return true;
    }
    return false;
}

}  // namespace testsupport
