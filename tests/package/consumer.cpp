// Uses the installed library through its installed headers, registers its own identity and
// prints what it computed and read back.
#include <brenvo/Version.h>
#include <files/BrenvoPath.h>
#include <platform/system/BundleIdentity.h>
#include <platform/system/Paths.h>
#include <tool/Tool.h>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Before it registers anything, the program is Qt's default: its executable's name, no version
    // and no resources (the utility's own data folder lies in the same prefix).
    std::printf("before: name=%s version=[%s] about=%d\n", qPrintable(platform::bundleName()),
                qPrintable(Tool::applicationVersion()), Tool::readResourceTextFile(QStringLiteral("about")).isNull() ? 0 : 1);

    platform::registerBundleIdentity(
        {QStringLiteral("brenvo-consumer"), QStringLiteral("2.5.0-consumer"), QStringLiteral("brenvo-consumer")});
    std::printf("after: name=%s version=[%s] greeting=[%s]\n", qPrintable(platform::bundleName()),
                qPrintable(Tool::applicationVersion()),
                qPrintable(Tool::readResourceTextFile(QStringLiteral("greeting")).trimmed()));

    const bool rootIsFolder = BrenvoPath::isFolderPath(QStringLiteral("/"));
    const QString joined = platform::joinPath(QStringLiteral("/a/"), QStringLiteral("b"));
    std::printf("library=%s root=%d joined=%s\n", BRENVO_VERSION_STRING, rootIsFolder ? 1 : 0, qPrintable(joined));
    return rootIsFolder && joined == QStringLiteral("/a/b") ? 0 : 1;
}
