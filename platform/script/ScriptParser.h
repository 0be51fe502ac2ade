// Turning script source into a syntax tree, by recursive descent over the grammar in Script.h.
#pragma once

#include "platform/script/ScriptSyntax.h"

#include <QString>

namespace platform::script {

// How deeply parentheses, unary signs, commands and tell blocks may nest. Deeper source is a
// syntax error rather than a recursion that could exhaust the stack.
inline constexpr int maximumNesting = 200;

// How many expression nodes one script may hold, so that a runaway source is refused before it
// takes the machine's memory. A text literal of any length is one node.
inline constexpr qsizetype maximumNodes = 1'000'000;

// The whole script as a tree; throws ScriptError for any syntax error, naming its line. Nothing
// runs before the whole source has parsed.
[[nodiscard]] Program parseScript(const QString& source);

}  // namespace platform::script
