// Runs Tool::unzipAndDeleteWithPath on one archive, for the unpacking benchmark to time as a
// whole process. Exit status 0 when it unpacked, 1 when it failed, 2 for bad usage.
#include "tool/Tool+Ftp.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: unzip-timing ARCHIVE.zip\n", stderr);
        return 2;
    }
    return Tool::unzipAndDeleteWithPath(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
