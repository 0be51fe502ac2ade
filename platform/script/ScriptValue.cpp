// Values: text forms, number reading, coercions and the operators.
#include "platform/script/ScriptValue.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace platform::script {
namespace {

// Gives script values their behaviour: reading and writing numbers, changing class, comparing and
// calculating. applyOperator is the entry for binary operators; it joins through coerce, compares
// through order and hands the rest to arithmetic, where numberOf first turns texts into numbers.
// Integers stay exact as long as the result fits and otherwise become reals, which are kept
// finite. Failures are thrown as ScriptError without a line. The case numbers in kindName follow
// the order of Value's alternatives, so reordering those means changing them here.
QString kindName(const Value& value)
{
    switch (value.index()) {
    case 0:
        return QStringLiteral("no result");
    case 1:
        return QStringLiteral("a text");
    case 2:
        return QStringLiteral("an integer");
    case 3:
        return QStringLiteral("a real");
    case 4:
        return QStringLiteral("a boolean");
    default:
        return QStringLiteral("an image");
    }
}

[[noreturn]] void cannotMake(const Value& value, const char* into)
{
    throw ScriptError(QStringLiteral("cannot make %1 into %2").arg(kindName(value), QString::fromLatin1(into)));
}

Value checkedReal(double value)
{
    // Catches infinity and NaN alike, so 1e308 * 10 is an error and not a value. realText relies
    // on this, as it can only write finite numbers.
    if (!std::isfinite(value))
        throw ScriptError(QStringLiteral("the result is too large for a number"));
    return value;
}

// The number of a value for arithmetic: an integer or a real, texts read as numbers.
Value numberOf(const Value& value)
{
    if (std::holds_alternative<qint64>(value) || std::holds_alternative<double>(value))
        return value;
    // Blanks around the number are ignored, so " 12 " counts as 12. The message quotes at most 40
    // characters, to stay short for a long text.
    if (const QString* text = std::get_if<QString>(&value)) {
        if (std::optional<Value> number = readNumber(QStringView(*text).trimmed()))
            return *number;
        throw ScriptError(QStringLiteral("cannot make the text \"%1\" into a number").arg(text->left(40)));
    }
    cannotMake(value, "a number");
}

double realOf(const Value& number)
{
    // Needs a value that is already a number, from numberOf or after isNumber; for any other kind
    // std::get throws std::bad_variant_access, not ScriptError.
    if (const qint64* integer = std::get_if<qint64>(&number))
        return static_cast<double>(*integer);
    return std::get<double>(number);
}

bool isNumber(const Value& value)
{
    return std::holds_alternative<qint64>(value) || std::holds_alternative<double>(value);
}

Value arithmetic(Operator op, const Value& leftValue, const Value& rightValue)
{
    const Value left = numberOf(leftValue);
    const Value right = numberOf(rightValue);
    const qint64* leftInteger = std::get_if<qint64>(&left);
    const qint64* rightInteger = std::get_if<qint64>(&right);
    const bool integers = leftInteger != nullptr && rightInteger != nullptr;
    // Computed even for two integers, as the fallback when the exact result does not fit.
    const double a = realOf(left);
    const double b = realOf(right);
    qint64 exact = 0;
    switch (op) {
    case Operator::Add:
        // The builtin returns true on overflow, and the sum is then made from the doubles:
        // 9223372036854775807 + 1 gives the real 9223372036854775808.0. Subtraction and
        // multiplication work the same way.
        if (integers && !__builtin_add_overflow(*leftInteger, *rightInteger, &exact))
            return exact;
        return checkedReal(a + b);
    case Operator::Subtract:
        if (integers && !__builtin_sub_overflow(*leftInteger, *rightInteger, &exact))
            return exact;
        return checkedReal(a - b);
    case Operator::Multiply:
        if (integers && !__builtin_mul_overflow(*leftInteger, *rightInteger, &exact))
            return exact;
        return checkedReal(a * b);
    case Operator::Divide:
        if (b == 0)
            throw ScriptError(QStringLiteral("division by zero"));
        // The result is a real even for two integers that divide evenly: 6 / 2 is 3.0. "div" is
        // the operator that gives integers.
        return checkedReal(a / b);
    case Operator::Div: {
        if (b == 0)
            throw ScriptError(QStringLiteral("division by zero"));
        // The smallest integer divided by -1 would be 2^63, which overflows in C++, so that pair
        // goes on to the range check below. The rest truncate toward zero: -7 div 2 is -3.
        if (integers && !(*leftInteger == std::numeric_limits<qint64>::min() && *rightInteger == -1))
            return *leftInteger / *rightInteger;
        // Truncates as integer division does: 7.5 div 2 is 3. A quotient that overflowed to
        // infinity also fails the check, which is written as a negated "less than" so that NaN
        // would fail it too.
        const double quotient = std::trunc(a / b);
        // 2^63 itself is out of range; everything below it converts exactly.
        if (!(std::fabs(quotient) < 9223372036854775808.0))
            throw ScriptError(QStringLiteral("the result is too large for an integer"));
        return static_cast<qint64>(quotient);
    }
    case Operator::Mod:
        if (b == 0)
            throw ScriptError(QStringLiteral("division by zero"));
        // Any integer mod -1 is 0, and answering so directly avoids the overflow of the smallest
        // integer % -1. The sign follows the left operand, for reals as well: -7 mod 3 is -1 and 7
        // mod -3 is 1.
        if (integers)
            return *rightInteger == -1 ? qint64{0} : *leftInteger % *rightInteger;
        return checkedReal(std::fmod(a, b));
    default:
        break;
    }
    throw ScriptError(QStringLiteral("not an arithmetic operator"));
}

// Negative, zero or positive as left is below, equal to or above right; nullopt when the two
// cannot be ordered.
std::optional<int> order(const Value& left, const Value& right)
{
    if (isNumber(left) && isNumber(right)) {
        const qint64* leftInteger = std::get_if<qint64>(&left);
        const qint64* rightInteger = std::get_if<qint64>(&right);
        // Two integers are compared as such, because converting to double would make some
        // neighbours above 2^53 equal. A mixed pair is compared as doubles, so 1 equals 1.0.
        if (leftInteger != nullptr && rightInteger != nullptr)
            return *leftInteger < *rightInteger ? -1 : (*leftInteger > *rightInteger ? 1 : 0);
        const double a = realOf(left);
        const double b = realOf(right);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const QString* leftText = std::get_if<QString>(&left);
    const QString* rightText = std::get_if<QString>(&right);
    // Case is ignored, so "ABC" equals "abc". Only the sign of the result has meaning; it need not
    // be -1 or 1.
    if (leftText != nullptr && rightText != nullptr)
        return leftText->compare(*rightText, Qt::CaseInsensitive);
    return std::nullopt;
}

}  // namespace

QString realText(double value)
{
    // Without this, zero would count as below 1e-4 and come out as "0.0E+0". Negative zero lands
    // here too and loses its sign.
    if (value == 0)
        return QStringLiteral("0.0");
    // The shortest scientific form that reads back exactly: "d.ddde[+-]xx".
    char buffer[64];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, written.ptr);
    // Splits the form into digits and exponent: 1234.5 is written as "1.2345e+03", giving digits
    // "12345" and exponent 3. The value must be finite, as "inf" has no exponent to split off.
    const std::size_t e = scientific.find('e');
    std::string mantissa = scientific.substr(0, e);
    const int exponent = std::stoi(scientific.substr(e + 1));
    const bool negative = mantissa.front() == '-';
    if (negative)
        mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa) {
        if (c != '.')
            digits += c;
    }

    std::string text;
    const double magnitude = std::fabs(value);
    // Very large and very small values keep an exponent: 1e15 becomes "1.0E+15" and 0.000015
    // becomes "1.5E-5". A single digit gets a ".0".
    if (magnitude >= 1e15 || magnitude < 1e-4) {
        text = digits.substr(0, 1) + '.' + (digits.size() > 1 ? digits.substr(1) : std::string("0")) + 'E' +
               (exponent < 0 ? '-' : '+') + std::to_string(std::abs(exponent));
    } else if (exponent >= 0) {
        // The point goes after exponent + 1 digits: 1234.5 gives "1234" and "5". For 1200 the
        // digits are just "12", so they are padded to "1200" and the text is "1200.0"; without the
        // padding substr would throw.
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() < whole)
            digits.append(whole - digits.size(), '0');
        const std::string fraction = digits.substr(whole);
        text = digits.substr(0, whole) + '.' + (fraction.empty() ? std::string("0") : fraction);
    } else {
        // For 0.0025, digits "25" and exponent -3 put two zeros after the point. The exponent is
        // between -4 and -1 here, so at most three are added.
        text = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return QString::fromLatin1(negative ? "-" + text : text);
}

// Checks the whole form by hand before converting, since std::from_chars would stop quietly at the
// first character that does not fit, and accepts words such as "inf". "5." and ".5" pass; ".",
// "1e" and "12px" do not.
std::optional<Value> readNumber(QStringView digits)
{
    qsizetype at = 0;
    const qsizetype size = digits.size();
    auto isDigit = [&](qsizetype index) { return index < size && digits[index] >= u'0' && digits[index] <= u'9'; };
    qsizetype mantissaDigits = 0;
    while (isDigit(at)) {
        ++at;
        ++mantissaDigits;
    }
    // A point or an exponent makes the number a real whatever its value: "3." and "1e3" are reals.
    bool whole = true;
    if (at < size && digits[at] == u'.') {
        whole = false;
        ++at;
        while (isDigit(at)) {
            ++at;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (at < size && (digits[at] == u'e' || digits[at] == u'E')) {
        whole = false;
        ++at;
        if (at < size && (digits[at] == u'+' || digits[at] == u'-'))
            ++at;
        if (!isDigit(at))
            return std::nullopt;
        while (isDigit(at))
            ++at;
    }
    if (at != size)
        return std::nullopt;
    // Only ASCII characters have passed the scan, so the conversion loses nothing.
    const QByteArray latin = digits.toLatin1();
    if (whole) {
        qint64 integer = 0;
        const std::from_chars_result read =
            std::from_chars(latin.constData(), latin.constData() + latin.size(), integer);
        // Digits too large for a qint64 are not an error; they fall through and are read as a
        // real, as with "9223372036854775808".
        if (read.ec == std::errc())
            return integer;
    }
    double real = 0;
    const std::from_chars_result read = std::from_chars(latin.constData(), latin.constData() + latin.size(), real);
    // A number beyond the range of a double, such as "1e999", counts as unreadable rather than as
    // infinity.
    if (read.ec != std::errc() || !std::isfinite(real))
        return std::nullopt;
    return real;
}

QString textForm(const Value& value)
{
    if (const QString* text = std::get_if<QString>(&value))
        return *text;
    if (const qint64* integer = std::get_if<qint64>(&value))
        return QString::number(*integer);
    if (const double* real = std::get_if<double>(&value))
        return realText(*real);
    if (const bool* boolean = std::get_if<bool>(&value))
        return *boolean ? QStringLiteral("true") : QStringLiteral("false");
    // No result and an image have no text form. The null string says so, and coerce tests for it
    // with isNull.
    return {};
}

Value coerce(const Value& value, ValueClass target)
{
    switch (target) {
    case ValueClass::Text: {
        QString text = textForm(value);
        if (text.isNull())
            cannotMake(value, "text");
        return text;
    }
    case ValueClass::Real:
        // numberOf would refuse a boolean as well; checking here lets the message name the class
        // that was asked for.
        if (std::holds_alternative<bool>(value))
            cannotMake(value, "a real");
        return realOf(numberOf(value));
    case ValueClass::Integer: {
        if (std::holds_alternative<bool>(value))
            cannotMake(value, "an integer");
        const Value number = numberOf(value);
        if (std::holds_alternative<qint64>(number))
            return number;
        // Rounds to the nearest integer, with halves going to the even one in the default rounding
        // mode: 2.5 gives 2 and 3.5 gives 4. This differs from "div", which truncates.
        const double rounded = std::nearbyint(std::get<double>(number));
        if (!(std::fabs(rounded) < 9223372036854775808.0))
            throw ScriptError(QStringLiteral("the number is too large for an integer"));
        return static_cast<qint64>(rounded);
    }
    }
    cannotMake(value, "that class");
}

Value applyOperator(Operator op, const Value& left, const Value& right)
{
    switch (op) {
    case Operator::Concatenate:
        // Both sides become text first, so 1 & 2 is "12" and a real keeps its point.
        return std::get<QString>(coerce(left, ValueClass::Text)) + std::get<QString>(coerce(right, ValueClass::Text));
    case Operator::Equal:
    case Operator::NotEqual: {
        const std::optional<int> ordered = order(left, right);
        // Pairs without an order are compared as variants, where different kinds are unequal: 1 =
        // "1" is false, not an error. The ordering operators below throw for the same pair.
        const bool equal = ordered ? *ordered == 0 : left == right;
        return op == Operator::Equal ? equal : !equal;
    }
    case Operator::Less:
    case Operator::LessOrEqual:
    case Operator::Greater:
    case Operator::GreaterOrEqual: {
        const std::optional<int> ordered = order(left, right);
        if (!ordered)
            throw ScriptError(QStringLiteral("cannot compare %1 with %2").arg(kindName(left), kindName(right)));
        if (op == Operator::Less)
            return *ordered < 0;
        if (op == Operator::LessOrEqual)
            return *ordered <= 0;
        if (op == Operator::Greater)
            return *ordered > 0;
        return *ordered >= 0;
    }
    default:
        // Unlike comparison, arithmetic reads texts as numbers, so "2" + 3 is 5.
        return arithmetic(op, left, right);
    }
}

Value negate(const Value& value)
{
    const Value number = numberOf(value);
    if (const qint64* integer = std::get_if<qint64>(&number)) {
        // The smallest integer has no positive counterpart in a qint64, so its negation becomes
        // the real 2^63.
        if (*integer != std::numeric_limits<qint64>::min())
            return -*integer;
    }
    return checkedReal(-realOf(number));
}

}  // namespace platform::script
