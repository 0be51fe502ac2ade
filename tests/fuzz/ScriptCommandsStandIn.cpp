// Stand-ins for the script commands in the interpreter's fuzz target: they check what they are
// handed and answer as the real ones would, and run nothing, change no file and open nothing.
// Linked ahead of the library, they take the place of platform/script/ScriptCommands.cpp, whose
// every definition they provide (a command added there without a stand-in here fails the link).
#include "FuzzCheck.h"
#include "ScriptCommandsStandIn.h"

#include "platform/script/ScriptCommands.h"
#include "platform/script/ScriptValue.h"

namespace platform::script {

QString doShellScript(const QString& commandLine)
{
    return fuzzing::standInShellOutput + commandLine;
}

void openLocation(const QString& url)
{
    if (url.isEmpty())
        throw ScriptError(QStringLiteral("open location: an empty URL"));
}

void checkImageFile(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        throw ScriptError(QStringLiteral("open: no file at \"%1\"").arg(path));
}

QString imageFormat(const QString& path)
{
    if (path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive))
        return QStringLiteral("jpeg");
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return QStringLiteral("png");
    throw ScriptError(QStringLiteral("open: the image tool gives no format for \"%1\"").arg(path));
}

void saveScaledImage(const QString& source, qint64 longerSide, const QString& destination)
{
    // The evaluator's own checks come before the tool would run.
    fuzzing::check(longerSide >= 1, "save was asked for a size below one pixel");
    fuzzing::check(!destination.isEmpty(), "save was asked for an empty path");
    fuzzing::check(imageFormat(source) == QStringLiteral("jpeg"), "save was asked to write a JPEG from another format");
}

void moveItemToTrash(const QString&) {}

}  // namespace platform::script
