// Running a program directly and reporting its status or its standard output.
#include "tool/Tool+Task.h"

#include "platform/system/Log.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/TextDecoding.h"

#include <optional>
#include <utility>

namespace Tool BRENVO_EXPORT {
namespace {

const QString homeShorthand = QStringLiteral("~");

// Runs cmd with the streams given; nullopt, after the family's log line, when it cannot start.
std::optional<platform::ProcessOutput> runTask(const char* family, const QString& cmd, const QStringList& args,
                                               const QString& currentPath, platform::ProcessRequest request)
{
    request.program = cmd;
    request.arguments = args;
    if (!currentPath.isEmpty())
        request.workingFolder = platform::expandTilde(currentPath);
    platform::ProcessRun run = platform::runProcess(request);
    if (!run.status) {
        platform::log(QString::fromLatin1(family) + QStringLiteral(" Exception!!! (") + cmd + u')');
        return std::nullopt;
    }
    return std::move(run.output);
}

// taskWithCmd's run: the streams shared, or standard input given; true for exit status 0.
bool runForExitStatus(const QString& cmd, const QStringList& args, const QString& currentPath,
                      std::optional<QByteArray> standardInput)
{
    platform::ProcessRequest request;
    request.standardInput = std::move(standardInput);
    request.standardOutput = platform::ChildStream::Share;
    request.standardError = platform::ChildStream::Share;
    const auto output = runTask("taskWithCmd", cmd, args, currentPath, request);
    return output && output->exitCode == 0;
}

}  // namespace

bool taskWithCmd(const QString& cmd, const QStringList& args, const QString& currentPath)
{
    return runForExitStatus(cmd, args, currentPath, std::nullopt);
}

bool taskWithCmd(const QString& cmd, const QStringList& args, const QString& currentPath, const QByteArray& standardInput)
{
    return runForExitStatus(cmd, args, currentPath, standardInput);
}

bool taskWithCmd(const QString& cmd, const QStringList& args)
{
    return taskWithCmd(cmd, args, homeShorthand);
}

bool taskWithCmd(const QString& cmd)
{
    return taskWithCmd(cmd, QStringList(), homeShorthand);
}

QString outputTaskWithCmd(const QString& cmd, const QStringList& args, const QString& currentPath)
{
    platform::ProcessRequest request;
    request.standardError = platform::ChildStream::Share;
    // The output is read to its end and the status is never asked for, so nothing waits for the
    // exit itself; the child is reaped without holding up the caller.
    request.wait = platform::WaitForExit::No;
    const auto output = runTask("outputStrTaskWithCmd", cmd, args, currentPath, request);
    if (!output)
        return {};
    return platform::decodeUtf8(output->standardOutput);
}

QString outputTaskWithCmd(const QString& cmd, const QStringList& args)
{
    return outputTaskWithCmd(cmd, args, homeShorthand);
}

QString outputTaskWithCmd(const QString& cmd)
{
    return outputTaskWithCmd(cmd, QStringList(), homeShorthand);
}

}  // namespace Tool
