// Running a shell command line or a program and handing back what it printed.
#include "tool/Tool+Shell.h"

#include "platform/system/CallStack.h"
#include "platform/system/EmptyText.h"
#include "platform/system/Log.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/ShellQuoting.h"

namespace Tool BRENVO_EXPORT {

QString simpleShell(const QString& commandLine, QString* err)
{
    const platform::JudgedRun run = platform::runShell(commandLine, platform::SuccessRule::QuietStandardError);
    if (!run.status) {
        platform::log(QStringLiteral("simpleShell Exception!!! ") + platform::listForm(platform::callStackSymbols()));
        return {};
    }
    if (err != nullptr)
        *err = run.errorText;
    return run.succeeded ? run.outputText : QString();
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
    const platform::JudgedRun run =
        platform::judgeRun(platform::runProcess(request), platform::SuccessRule::QuietStandardError);
    return run.succeeded ? run.outputText : QString();
}

}  // namespace Tool
