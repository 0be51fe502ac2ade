// A program for the tests of when libcurl is loaded: it says whether libcurl is mapped into it,
// then reads each URL given with Tool::readHttp and says it again after each read.
//   brenvo_test_url_reader URL...
// Prints "libcurl: mapped" or "libcurl: unmapped", and "text: [TEXT]" or "text: null" for a read.
#include "tool/Tool.h"

#include "MappedLibrary.h"

#include <cstdio>

namespace {

void reportMapping()
{
    std::printf("libcurl: %s\n", testsupport::isMapped("libcurl") ? "mapped" : "unmapped");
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
