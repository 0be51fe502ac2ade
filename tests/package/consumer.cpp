// Uses the installed library through its installed headers and prints what it computed.
#include <platform/Paths.h>
#include <files/BrenvoPath.h>
#include <text/BrenvoPath.h>  // the include path of version 1.0, kept working
#include <tool/Tool.h>

#include <cstdio>

int main()
{
    const bool rootIsFolder = BrenvoPath::isFolderPath(QStringLiteral("/"));
    const QString joined = platform::joinPath(QStringLiteral("/a/"), QStringLiteral("b"));
    std::printf("version=%s root=%d joined=%s\n", qPrintable(Tool::applicationVersion()), rootIsFolder ? 1 : 0,
                qPrintable(joined));
    return rootIsFolder && joined == QStringLiteral("/a/b") ? 0 : 1;
}
