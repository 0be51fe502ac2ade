// Running a program directly and reporting its status or its standard output.
#include "tool/Tool+Task.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextDecoding.h"

namespace Tool {
namespace {

const QString homeShorthand = QStringLiteral("~");

platform::ProcessRequest taskRequest(const QString& cmd, const QStringList& args, const QString& currentPath)
{
    platform::ProcessRequest request;
    request.program = cmd;
    request.arguments = args;
    if (!currentPath.isEmpty())
        request.workingFolder = platform::expandTilde(currentPath);
    return request;
}

bool runTask(const QString& cmd, const QStringList& args, const QString& currentPath,
             std::optional<QByteArray> standardInput)
{
    platform::ProcessRequest request = taskRequest(cmd, args, currentPath);
    request.standardInput = std::move(standardInput);
    request.standardOutput = platform::ChildStream::Share;
    request.standardError = platform::ChildStream::Share;
    const platform::ProcessRun run = platform::runProcess(request);
    if (!run.status) {
        platform::log(QStringLiteral("taskWithCmd Exception!!! (") + cmd + u')');
        return false;
    }
    return run.output.exitCode == 0;
}

}  // namespace

bool taskWithCmd(const QString& cmd, const QStringList& args, const QString& currentPath)
{
    return runTask(cmd, args, currentPath, std::nullopt);
}

bool taskWithCmd(const QString& cmd, const QStringList& args, const QString& currentPath, const QByteArray& standardInput)
{
    return runTask(cmd, args, currentPath, standardInput);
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
    platform::ProcessRequest request = taskRequest(cmd, args, currentPath);
    request.standardError = platform::ChildStream::Share;
    // The output is read to its end and the status is never asked for, so nothing waits for the
    // exit itself; the child is reaped without holding up the caller.
    request.wait = platform::WaitForExit::No;
    const platform::ProcessRun run = platform::runProcess(request);
    if (!run.status) {
        platform::log(QStringLiteral("outputStrTaskWithCmd Exception!!! (") + cmd + u')');
        return {};
    }
    return platform::decodeUtf8(run.output.standardOutput);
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
