// The interpreter's entry: parse, run, and turn the outcome into a result.
#include "platform/script/Script.h"

#include "platform/script/ScriptEvaluator.h"
#include "platform/script/ScriptParser.h"

#include <cerrno>
#include <new>

namespace platform BRENVO_EXPORT {
namespace script BRENVO_EXPORT {

// Both kinds of exception end here as a status, and the text is assigned last, so a failed run
// leaves resultText null.
ScriptRun runScript(const QString& source)
{
    ScriptRun run;
    try {
        const Program program = parseScript(source);
        const Value result = evaluateProgram(program);
        run.resultText = textForm(result);
    } catch (const ScriptError& error) {
        run.status = Status::failure(EINVAL, error.message());
    } catch (const std::bad_alloc&) {
        run.status = Status::failure(ENOMEM, QStringLiteral("the script needs more memory than there is"));
    }
    return run;
}

QString quoteForScript(const QString& value)
{
    QString literal;
    literal.reserve(value.size() + 2);
    literal += u'"';
    for (const QChar c : value) {
        // The backslash needs escaping as much as the quote: a value ending in one would otherwise
        // escape the closing quote. Raw line ends can stay, since Lexer::textLiteral accepts them.
        if (c == u'"' || c == u'\\')
            literal += u'\\';
        literal += c;
    }
    literal += u'"';
    return literal;
}

}  // namespace script
}  // namespace platform
