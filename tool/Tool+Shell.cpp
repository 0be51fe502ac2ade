// Running a shell command line or a program and handing back what it printed.
#include "tool/Tool+Shell.h"

#include "platform/CallStack.h"
#include "platform/EmptyText.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ShellQuoting.h"
#include "platform/TextDecoding.h"

namespace Tool BRENVO_EXPORT {
namespace {

// The shared result rule: standard output decoded first, then dropped when standard error
// holds any text.
QString shellResult(const platform::ProcessOutput& output, QString& errorText)
{
    QString result = platform::decodeUtf8(output.standardOutput);
    errorText = platform::decodeUtf8(output.standardError);
    if (!errorText.isEmpty())
        return {};
    return result;
}

}  // namespace

QString simpleShell(const QString& commandLine, QString* err)
{
    platform::ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = QStringList{QStringLiteral("-c")};
    if (!commandLine.isNull())
        request.arguments.append(commandLine);
    const platform::ProcessRun run = platform::runProcess(request);
    if (!run.status) {
        platform::log(QStringLiteral("simpleShell Exception!!! ") + platform::listForm(platform::callStackSymbols()));
        return {};
    }
    QString errorText;
    QString result = shellResult(run.output, errorText);
    if (err != nullptr)
        *err = errorText;
    return result;
}

QString simpleShell(const QString& commandLine)
{
    return simpleShell(commandLine, nullptr);
}

void simpleMail(const QString& body, const QString& subject, const QString& mailaddr)
{
    // "--" ends the options, so an address that begins with "-" stays the address instead of
    // becoming an option that changes what the mail program does.
    const QString commandLine = QStringLiteral("printf '%s\\n' ") + platform::quoteForShell(body) +
                                QStringLiteral(" | mail -s ") + platform::quoteForShell(subject) +
                                QStringLiteral(" -- ") + platform::quoteForShell(mailaddr);
    if (simpleShell(commandLine).isNull())
        platform::log(QStringLiteral("simpleMail err!!!"));
}

QString simpleShellWithLauchPath(const QString& launchPath, const QString& currentDirPath, const QString& argsStr)
{
    platform::ProcessRequest request;
    request.program = launchPath.isNull() ? platform::emptyText() : launchPath;
    if (!currentDirPath.isEmpty())
        request.workingFolder = platform::expandTilde(currentDirPath);
    if (!argsStr.isEmpty())
        request.arguments = argsStr.split(u' ', Qt::KeepEmptyParts);
    const platform::ProcessRun run = platform::runProcess(request);
    if (!run.status)
        return {};
    QString errorText;
    return shellResult(run.output, errorText);
}

}  // namespace Tool
