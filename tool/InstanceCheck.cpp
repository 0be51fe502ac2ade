// Whether another process runs the same executable as the calling program, counted from the
// process list through the shell.
#include "tool/Tool.h"

#include "platform/system/ExecutableLocation.h"
#include "platform/system/Paths.h"
#include "platform/system/ShellQuoting.h"
#include "text/LeadingInteger.h"

namespace Tool BRENVO_EXPORT {
namespace {

// text as a basic regular expression that matches exactly its characters: "a.b" must not match
// "aXb". Only the characters that are special in a basic expression are escaped; escaping any
// other one could give it a meaning (GNU grep reads "\+" or "\w" as operators).
QString literalPattern(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size() * 2);
    for (const QChar character : text) {
        if (QStringView(u"\\.[*^$").contains(character))
            pattern += u'\\';
        pattern += character;
    }
    return pattern;
}

// The number of processes that run the executable: one line a process in each of two listings,
// the command lines (ps's args, the text each program was started with) and the executables as
// the system resolved them (ps's exe, "-" where the caller may not look), each kept when it
// matches its pattern; lines holding "grep" are dropped, and a process found in both listings is
// counted once by its id.
bool moreThanOneProcess(const QString& commandLinePattern, const QString& executablePattern)
{
    // ps writes what it cannot print in the locale as "?", so the listings are made in UTF-8.
    const QString commandLine =
        QStringLiteral("export LC_ALL=C.UTF-8; { ps -ax -ww -o pid= -o args= | grep -e ") +
        platform::quoteForShell(commandLinePattern) + QStringLiteral("; ps -ax -ww -o pid= -o exe= | grep -e ") +
        platform::quoteForShell(executablePattern) +
        QStringLiteral("; } | grep -v 'grep' | sed 's/^ *\\([0-9]*\\).*/\\1/' | sort -u | wc -l");
    const QString count = simpleShell(commandLine);
    return !count.isNull() && BrenvoText::leadingInteger(count) > 1;
}

// The running executable's path, or an empty text when there is none that a line of the
// process list could end with.
QString matchableExecutablePath()
{
    const QString path = platform::executablePath();
    if (path.contains(u'\n'))
        return {};
    return path;
}

}  // namespace

bool isAlreadyBootedCmdApp()
{
    const QString path = matchableExecutablePath();
    const QString name = platform::lastPathComponent(path);
    if (name.isEmpty())
        return false;
    const QString endsWithName = u'/' + literalPattern(name) + u'$';
    return moreThanOneProcess(endsWithName, endsWithName);
}

bool isAlreadyBootedCmdAppFullPath()
{
    const QString path = matchableExecutablePath();
    if (path.isEmpty())
        return false;
    const QString fullPath = literalPattern(path);
    return moreThanOneProcess(fullPath + u'$', QStringLiteral("^ *[0-9][0-9]* ") + fullPath + u'$');
}

}  // namespace Tool
