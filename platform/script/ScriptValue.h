// The values a script computes with, their text forms, coercions and operators.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>
#include <variant>

namespace platform::script {

// What a statement gives when it has no value: `open location`, `launch`, `close`.
struct NoResult {
    bool operator==(const NoResult&) const = default;
};

// An image opened by `open` inside `tell application "Image Events"`: an index into the
// evaluator's table of open images.
struct ImageReference {
    qsizetype index = 0;
    bool operator==(const ImageReference&) const = default;
};

using Value = std::variant<NoResult, QString, qint64, double, bool, ImageReference>;

// The failure of a script, with the message that says why. Thrown inside the interpreter only;
// runScript turns it into its result and nothing lets it out of the library.
class ScriptError : public std::runtime_error {
public:
    // With a line (counting from 1), the message begins "line N: ".
    explicit ScriptError(const QString& message, int line = 0)
        : std::runtime_error(message.toStdString()),
          message_(line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(message) : message),
          line_(line)
    {
    }
    [[nodiscard]] const QString& message() const { return message_; }
    [[nodiscard]] int line() const { return line_; }

private:
    QString message_;
    int line_ = 0;
};

enum class Operator {
    Concatenate,  // &
    Add,
    Subtract,
    Multiply,
    Divide,  // /, always a real
    Div,     // whole quotient, truncated toward zero
    Mod,     // remainder, with the sign of the dividend
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
};

enum class ValueClass { Text, Integer, Real };

// The value's text form: a text as it is, an integer in decimal, a real by realText, a boolean
// "true" or "false"; a null text for no result and for an image, which have none.
[[nodiscard]] QString textForm(const Value& value);

// A real with the fewest digits that read back to the same value, always with a decimal point:
// "2.5", "5.0", "0.25", "-3.0". From 1e15 up, and below 1e-4, in exponent form: "1.0E+15",
// "1.5E-5". Zero is "0.0", whatever its sign.
[[nodiscard]] QString realText(double value);

// A number written as digits, an optional fraction and an optional exponent ("42", "2.5",
// ".5", "1E+20"): an integer when it has neither fraction nor exponent and fits 64 bits, a real
// otherwise. Nullopt for anything else.
[[nodiscard]] std::optional<Value> readNumber(QStringView digits);

// The value made into the class, as "as text", "as integer" and "as real" do: a text that reads as
// a number gives that number, a real becomes an integer rounded to the nearest (ties to even).
// Throws ScriptError where there is no such value.
[[nodiscard]] Value coerce(const Value& value, ValueClass target);

// Applies a binary operator. "&" joins the text forms of both sides; arithmetic takes numbers
// (and texts that read as numbers), keeps integers while the result fits and turns to a real
// when it does not; text compares ignoring case; "=" between values of different kinds is false.
// Throws ScriptError for a division by zero, a result too large for a real, or operands the
// operator does not take.
[[nodiscard]] Value applyOperator(Operator op, const Value& left, const Value& right);

// The negated number, for unary "-".
[[nodiscard]] Value negate(const Value& value);

}  // namespace platform::script
