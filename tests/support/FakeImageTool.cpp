// The recording image-tool script.
#include "support/FakeImageTool.h"

#include "platform/system/Paths.h"
#include "platform/system/ShellQuoting.h"
#include "platform/system/StandInProgram.h"

#include <QDir>
#include <QFile>

namespace testsupport {
namespace {

// Installs a shell script that first writes its arguments, each ended by a NUL, to a file in the
// given folder, and then runs the tail its factory chose. The constructor writes the script and
// points the environment variable at the folder for as long as the object lives. The recorded file
// is read back on request, so arguments() reflects the latest run.
QByteArray recordingScript(const QString& folder, const QByteArray& then)
{
    return "#!/bin/sh\nprintf '%s\\0' \"$@\" > " + platform::quoteForShell(folder + QStringLiteral("/args")).toUtf8() + "\n" + then;
}

}  // namespace

FakeImageTool::FakeImageTool(const QString& folder, const QByteArray& script)
    : folder_(folder), environment_("BRENVO_LIBEXEC_DIR", platform::toNativePath(folder))
{
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/sips"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(script);
        // Closed before anyone runs it, since Linux refuses to execute a file still open for
        // writing.
        file.close();
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

std::unique_ptr<FakeImageTool> FakeImageTool::passingThrough(const QString& folder)
{
    // Looked up before the constructor changes the environment, or the lookup could yield this
    // script and it would run itself.
    const QString real = platform::standInProgram(QStringLiteral("sips"));
    const QByteArray then = "exec " + platform::quoteForShell(real).toUtf8() + " \"$@\"\n";
    return std::unique_ptr<FakeImageTool>(new FakeImageTool(folder, recordingScript(folder, then)));
}

std::unique_ptr<FakeImageTool> FakeImageTool::answering(const QString& folder, const QByteArray& output, int status)
{
    // The answer file is written before the constructor runs, so the folder has to exist already.
    QDir().mkpath(folder);
    QFile answer(folder + QStringLiteral("/answer"));
    if (answer.open(QIODevice::WriteOnly | QIODevice::Truncate))
        answer.write(output);
    const QByteArray then = "cat " + platform::quoteForShell(folder + QStringLiteral("/answer")).toUtf8() + "\nexit " +
                            QByteArray::number(status) + "\n";
    return std::unique_ptr<FakeImageTool>(new FakeImageTool(folder, recordingScript(folder, then)));
}

std::unique_ptr<FakeImageTool> FakeImageTool::unstartable(const QString& folder)
{
    return std::unique_ptr<FakeImageTool>(new FakeImageTool(folder, QByteArrayLiteral("\x7f" "ELF but not really\n")));
}

std::optional<QStringList> FakeImageTool::arguments() const
{
    const std::optional<QByteArray> recorded = readWholeFile(folder_ + QStringLiteral("/args"));
    if (!recorded)
        return std::nullopt;
    QStringList arguments;
    QList<QByteArray> pieces = recorded->split('\0');
    // "a\0b\0" splits into "a", "b" and "". Splitting gives at least one piece even for an empty
    // file, so there is something to remove.
    pieces.removeLast();  // the empty piece after the last NUL
    for (const QByteArray& piece : pieces)
        arguments.append(platform::fromNativePath(piece));
    return arguments;
}

}  // namespace testsupport
