// A program for the tests of when libcurl is loaded: it says whether libcurl is mapped into it,
// then reads each URL given with Tool::readHttp and says it again after each read.
//   brenvo_test_url_reader URL...
// Prints "libcurl: mapped" or "libcurl: unmapped", and "text: [TEXT]" or "text: null" for a read.
#include "tool/Tool.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Whether a file whose name begins with "libcurl" is mapped into this process.
bool libcurlMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::string::size_type slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, 7, "libcurl") == 0)
            return true;
    }
    return false;
}

void reportMapping()
{
    std::printf("libcurl: %s\n", libcurlMapped() ? "mapped" : "unmapped");
}

}  // namespace

int main(int argc, char** argv)
{
    reportMapping();
    for (int index = 1; index < argc; ++index) {
        const QString text = Tool::readHttp(QString::fromUtf8(argv[index]));
        if (text.isNull())
            std::printf("text: null\n");
        else
            std::printf("text: [%s]\n", text.toUtf8().constData());
        reportMapping();
    }
    return 0;
}
