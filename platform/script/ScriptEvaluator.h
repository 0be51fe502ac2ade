// Running a parsed script: statements in order, expressions by the value rules of
// ScriptValue.h, commands through ScriptCommands.h.
#pragma once

#include "platform/script/ScriptSyntax.h"

namespace platform::script {

// The value of the last statement run, or of "return"; NoResult for a script with no statements.
// Throws ScriptError when a statement fails; what ran before it stays done.
[[nodiscard]] Value evaluateProgram(const Program& program);

}  // namespace platform::script
