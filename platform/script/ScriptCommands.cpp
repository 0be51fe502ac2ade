// The script commands' work: processes for the shell, the URL handler and the image tool, the
// Trash for the Finder's delete.
#include "platform/script/ScriptCommands.h"

#include "platform/script/ScriptValue.h"
#include "platform/system/Descriptor.h"
#include "platform/system/EmptyText.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/PropertyList.h"
#include "platform/system/RetryOnInterrupt.h"
#include "platform/system/SearchPath.h"
#include "platform/system/StandInProgram.h"
#include "platform/system/TextDecoding.h"
#include "platform/system/Trash.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::script {
namespace {

// A failed run's reason: the exit status or signal, then what the program wrote on standard
// error, so a script's error says why the command failed.
QString failureOf(const QString& what, const ProcessOutput& output)
{
    // An empty exitCode means that a signal ended the program, so there is no status number to
    // report.
    QString reason = output.exitCode ? QStringLiteral("%1 exited with status %2").arg(what).arg(*output.exitCode)
                                     : QStringLiteral("%1 was ended by a signal").arg(what);
    // fromUtf8 replaces malformed bytes instead of failing, so a program that writes garbage still
    // gets its error reported. Trimming drops the line end that most tools print last.
    const QString errorText = QString::fromUtf8(output.standardError).trimmed();
    if (!errorText.isEmpty())
        reason += QStringLiteral(": ") + errorText;
    return reason;
}

}  // namespace

QString doShellScript(const QString& commandLine)
{
    // An empty script text is an empty command line, which succeeds, never the shell's "-c" alone.
    const JudgedRun run =
        runShell(commandLine.isNull() ? emptyText() : commandLine, SuccessRule::ExitCodeZero);
    // The checks go from the outside in: first whether the shell ran at all, then whether the
    // command succeeded, and only then whether its output could be read as text. An earlier
    // failure would make the later answers meaningless.
    if (!run.status)
        throw ScriptError(QStringLiteral("do shell script: ") + run.status.message);
    if (!run.succeeded)
        throw ScriptError(QStringLiteral("do shell script: ") + failureOf(QStringLiteral("the command"), run.output));
    // Null alone stands for undecodable output. A command that prints nothing must arrive here as
    // an empty text that is not null, or it would be refused.
    if (run.outputText.isNull())
        throw ScriptError(QStringLiteral("do shell script: the command's output is not UTF-8 text"));
    return run.outputText;
}

void openLocation(const QString& url)
{
    if (url.isEmpty())
        throw ScriptError(QStringLiteral("open location: an empty URL"));
    struct Handler {
        const char* name;
        QStringList arguments;
    };
    // The order is the preference: gio is tried only when xdg-open is missing or fails to start.
    // gio needs its "open" subcommand ahead of the URL.
    const Handler handlers[] = {{"xdg-open", {url}}, {"gio", {QStringLiteral("open"), url}}};
    QString reasons;
    for (const Handler& handler : handlers) {
        const QString program = findProgramOnPath(QString::fromLatin1(handler.name));
        // A handler missing from PATH adds nothing to the reasons; only one that was found and
        // failed to start does. With neither installed, the error ends after its fixed sentence.
        if (program.isNull())
            continue;
        ProcessRequest request;
        request.program = program;
        request.arguments = handler.arguments;
        // The handler may start a browser that runs on: share our streams and do not wait.
        request.standardOutput = ChildStream::Share;
        request.standardError = ChildStream::Share;
        request.wait = WaitForExit::No;
        const ProcessRun run = runProcess(request);
        // Since the run does not wait, success means only that the handler started. A handler that
        // later fails to open the URL goes unnoticed by the script.
        if (run.status)
            return;
        reasons += QStringLiteral("; ") + run.status.message;
    }
    throw ScriptError(QStringLiteral("open location: neither xdg-open nor gio could be started") + reasons);
}

void checkImageFile(const QString& path)
{
    if (!isUsablePath(path))
        throw ScriptError(QStringLiteral("open: no file at \"%1\"").arg(path));
    const QByteArray native = toNativePath(path);
    // O_NONBLOCK matters for a named pipe: a plain open for reading would hang until some writer
    // came. This way it opens at once and the file type check below refuses it. O_CLOEXEC keeps
    // the descriptor from programs started meanwhile.
    const Descriptor descriptor(
        retryOnInterrupt([&] { return ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }));
    if (!descriptor.isOpen())
        throw ScriptError(QStringLiteral("open: cannot read \"%1\"").arg(path));
    struct stat info {};
    // The open descriptor is examined, not the path again, so the answer is about the very file
    // that was opened. A folder can be opened read-only too and is turned away here, while a link
    // to a regular file passes because open follows it.
    if (::fstat(descriptor.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw ScriptError(QStringLiteral("open: \"%1\" is not a file").arg(path));
}

QString imageFormat(const QString& path)
{
    ProcessRequest request;
    request.program = standInProgram(QStringLiteral("sips"));
    request.arguments = QStringList{QStringLiteral("-g"), QStringLiteral("allxml"), path};
    const ProcessRun run = runProcess(request);
    if (!run.status)
        throw ScriptError(QStringLiteral("open: ") + run.status.message);
    // exitCode is an optional, and an empty one compares unequal to 0, so an end by a signal
    // counts as a failure here as well.
    if (run.output.exitCode != 0)
        throw ScriptError(QStringLiteral("open: ") + failureOf(QStringLiteral("the image tool"), run.output));
    const std::optional<QVariant> properties = parsePropertyList(decodeUtf8(run.output.standardOutput));
    // Output that is not a property list, one whose top level is not a map, and a map with no
    // "format" all end as an empty text, so the single check below covers them.
    const QString format = properties ? properties->toMap().value(QStringLiteral("format")).toString() : QString();
    if (format.isEmpty())
        throw ScriptError(QStringLiteral("open: the image tool gives no format for \"%1\"").arg(path));
    return format;
}

void saveScaledImage(const QString& source, qint64 longerSide, const QString& destination)
{
    ProcessRequest request;
    request.program = standInProgram(QStringLiteral("sips"));
    // Each argument is its own list element, so spaces and quotes in the paths need no quoting.
    // The evaluator has already made sure that longerSide is at least 1 and that destination is
    // not empty; neither is checked again here.
    request.arguments = QStringList{QStringLiteral("-s"),        QStringLiteral("formatOptions"),
                                    QStringLiteral("high"),      QStringLiteral("-Z"),
                                    QString::number(longerSide), source,
                                    QStringLiteral("--out"),     destination};
    const ProcessRun run = runProcess(request);
    if (!run.status)
        throw ScriptError(QStringLiteral("save: ") + run.status.message);
    if (run.output.exitCode != 0)
        throw ScriptError(QStringLiteral("save: ") + failureOf(QStringLiteral("the image tool"), run.output));
}

void moveItemToTrash(const QString& path)
{
    const Status moved = moveToTrash(path);
    // Like the other errors in these commands, this one is thrown without a line number;
    // Evaluator::evaluate adds the line of the expression that was running.
    if (!moved)
        throw ScriptError(QStringLiteral("delete: ") + moved.message);
}

}  // namespace platform::script
