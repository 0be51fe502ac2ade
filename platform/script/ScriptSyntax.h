// The syntax tree the parser builds and the evaluator walks.
#pragma once

#include "platform/script/ScriptValue.h"

#include <QString>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace platform::script {

struct Expression;
using ExpressionPointer = std::unique_ptr<Expression>;

struct Literal {
    Value value;
};

struct VariableReference {
    QString name;  // in lower case: names ignore case
};

struct Negation {
    ExpressionPointer operand;
};

// Operands of one precedence level joined left to right, "1 + 2 - 3" as one node, so a long
// chain costs no depth.
struct OperatorChain {
    ExpressionPointer first;
    std::vector<std::pair<Operator, ExpressionPointer>> rest;
};

// "x as text as integer": each class applied in turn.
struct Coercion {
    ExpressionPointer operand;
    std::vector<ValueClass> classes;
};

enum class CommandKind {
    DoShellScript,  // do shell script EXPR
    OpenLocation,   // open location EXPR
    Launch,         // Image Events: launch
    OpenImage,      // Image Events: open EXPR
    ScaleImage,     // Image Events: scale NAME to size EXPR
    SaveImage,      // Image Events: save NAME as JPEG in EXPR
    CloseImage,     // Image Events: close EXPR
    DeleteItem,     // Finder: delete POSIX file EXPR
};

struct Command {
    CommandKind kind;
    QString variable;           // the image's variable for scale and save, in lower case
    ExpressionPointer operand;  // null for launch
};

struct Expression {
    int line = 0;
    std::variant<Literal, VariableReference, Negation, OperatorChain, Coercion, Command> node;
};

struct Statement;

struct SetStatement {
    QString name;  // in lower case
    ExpressionPointer value;
};

struct ReturnStatement {
    ExpressionPointer value;  // null for a bare "return"
};

struct ExpressionStatement {
    ExpressionPointer value;
};

struct TellBlock {
    QString application;
    std::vector<Statement> body;
};

struct Statement {
    int line = 0;
    std::variant<SetStatement, ReturnStatement, ExpressionStatement, TellBlock> node;
};

using Program = std::vector<Statement>;

}  // namespace platform::script
