// Cutting script source into tokens, one at a time, for the parser.
#pragma once

#include "platform/script/ScriptValue.h"

#include <QString>
#include <QStringView>

namespace platform::script {

enum class TokenKind {
    Word,       // a name or keyword: ASCII letters, digits and "_", not starting with a digit
    Text,       // a double-quoted literal; text holds its value, escapes undone
    Number,     // number holds its value
    Symbol,     // ( ) & + - * / = ≠ < > ≤ ≥ <= >=
    EndOfLine,  // a line feed, a carriage return or both; never after "¬"
    EndOfInput,
};

struct Token {
    TokenKind kind = TokenKind::EndOfInput;
    QString text;
    Value number;
    int line = 1;  // where the token begins, counting from 1

    // True for a word equal to keyword, ignoring case (keyword in lower case).
    [[nodiscard]] bool isWord(const char* keyword) const;
    [[nodiscard]] bool isSymbol(QStringView symbol) const;
};

class Lexer {
public:
    explicit Lexer(const QString& source) : source_(source) {}

    // The next token; EndOfInput at the end, again on every later call. Throws ScriptError for an
    // unterminated literal or block comment, an unknown escape, a "¬" not followed by the line's
    // end, and a character that begins no token.
    Token next();

private:
    void skipBlanksAndComments();
    void skipBlockComment();
    Token textLiteral();
    Token number();
    [[nodiscard]] bool atLineEnd() const;
    void consumeLineEnd();

    const QString& source_;
    qsizetype at_ = 0;
    int line_ = 1;
};

}  // namespace platform::script
