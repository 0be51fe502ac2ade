// Runs one folder-scanning operation on a tree and prints its result and its time, for the
// scanning benchmark (run-scan-bench.sh), which compares it with find and du on the same tree.
#include "files/BrenvoPath+Scan.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s fileCount|allFilesSize|fileCountToLimit TREE [LIMIT]\n", argv[0]);
        return 2;
    }
    const char* operation = argv[1];
    const QString tree = QString::fromLocal8Bit(argv[2]);
    const auto start = std::chrono::steady_clock::now();
    unsigned long long result = 0;
    if (std::strcmp(operation, "fileCount") == 0) {
        result = static_cast<unsigned long long>(BrenvoPath::fileCount(tree));
    } else if (std::strcmp(operation, "allFilesSize") == 0) {
        result = BrenvoPath::allFilesSize(tree);
    } else if (std::strcmp(operation, "fileCountToLimit") == 0 && argc > 3) {
        result = static_cast<unsigned long long>(BrenvoPath::fileCountToLimit(tree, std::atoll(argv[3])));
    } else {
        std::fprintf(stderr, "unknown operation %s\n", operation);
        return 2;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%llu %.6f\n", result, elapsed.count());
    return 0;
}
