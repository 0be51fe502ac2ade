// Script source run by the library's interpreter, and the three scripts built on it.
#include "tool/Tool+AppleScript.h"

#include "platform/script/Script.h"

namespace Tool BRENVO_EXPORT {
namespace {

// True when every double quote in the text is escaped, reading it as a literal's body reads:
// a backslash takes the character after it, so in `\\"` the quote is not escaped.
bool quotesAreEscaped(const QString& text)
{
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == u'\\')
            ++index;
        else if (text[index] == u'"')
            return false;
    }
    return true;
}

}  // namespace

QString appleScriptWithString(const QString& source)
{
    const platform::script::ScriptRun run = platform::script::runScript(source);
    if (!run.status)
        return {};
    return run.resultText;
}

QString asShellWithString(const QString& line)
{
    return appleScriptWithString(QStringLiteral("do shell script \"") + line + u'"');
}

bool asOpenUrl(const QString& url)
{
    if (!quotesAreEscaped(url))
        return false;
    return platform::script::runScript(QStringLiteral("open location \"") + url + u'"').status.ok();
}

bool asImageFileResizeWithOrgFilerPath(const QString& path, const QString& saveFilePath, int size)
{
    const QString source = platform::script::quoteForScript(path);
    const QString script = QStringLiteral("tell application \"Image Events\"\n") + QStringLiteral("launch\n") +
                           QStringLiteral("set gazou to open ") + source + u'\n' +
                           QStringLiteral("scale gazou to size ") + QString::number(size) + u'\n' +
                           QStringLiteral("save gazou as JPEG in ") + platform::script::quoteForScript(saveFilePath) +
                           u'\n' + QStringLiteral("close ") + source + u'\n' + QStringLiteral("end tell\n");
    return platform::script::runScript(script).status.ok();
}

}  // namespace Tool
