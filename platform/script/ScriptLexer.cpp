// The tokenizer: literals, numbers, words, symbols and line ends; comments and "¬" skipped.
#include "platform/script/ScriptLexer.h"

namespace platform::script {
namespace {

constexpr char16_t continuation = u'\u00AC';  // ¬

bool isWordStart(QChar c)
{
    // Only ASCII letters and the underscore start a word. An accented letter outside a text or
    // comment ends up as an unexpected character in next().
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isWordPart(QChar c)
{
    return isWordStart(c) || (c >= u'0' && c <= u'9');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

bool Token::isWord(const char* keyword) const
{
    // Keywords are ordinary Word tokens that keep their written case, so whether a word is a
    // keyword or a name is decided by whoever asks.
    return kind == TokenKind::Word && text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

bool Token::isSymbol(QStringView symbol) const
{
    // The kind is compared as well, since the quoted text "=" holds the same characters as the
    // symbol =.
    return kind == TokenKind::Symbol && text == symbol;
}

bool Lexer::atLineEnd() const
{
    return at_ < source_.size() && (source_[at_] == u'\n' || source_[at_] == u'\r');
}

void Lexer::consumeLineEnd()
{
    // A carriage return followed by a line feed is one line end and moves the count by one.
    // Callers must already stand on a line end, as nothing is checked here.
    if (source_[at_] == u'\r' && at_ + 1 < source_.size() && source_[at_ + 1] == u'\n')
        ++at_;
    ++at_;
    ++line_;
}

void Lexer::skipBlockComment()
{
    // "(*" has been seen. Block comments nest, so "(* a (* b *) c *)" is one comment.
    const int startLine = line_;
    int depth = 1;
    // Stepping over both opening characters keeps the star from being used twice, so "(*)" opens a
    // comment without closing it. In the nested example above, depth goes 1, 2, 1, 0.
    at_ += 2;
    while (depth > 0) {
        if (at_ >= source_.size())
            throw ScriptError(QStringLiteral("a comment \"(*\" that is never closed"), startLine);
        if (atLineEnd()) {
            // Line ends inside a block comment are counted but give no token, so a statement can
            // run on across a comment of several lines. The error for an unclosed comment names
            // the line where it began.
            consumeLineEnd();
        } else if (QStringView(source_).mid(at_, 2) == u"(*") {
            ++depth;
            at_ += 2;
        } else if (QStringView(source_).mid(at_, 2) == u"*)") {
            --depth;
            at_ += 2;
        } else {
            ++at_;
        }
    }
}

void Lexer::skipBlanksAndComments()
{
    while (at_ < source_.size()) {
        const QChar c = source_[at_];
        if (c == u' ' || c == u'\t' || c == u'\u00A0' || c == u'\f' || c == u'\v') {
            ++at_;
        } else if (c == u'#' || (c == u'-' && at_ + 1 < source_.size() && source_[at_ + 1] == u'-')) {
            // Stops in front of the line end, so next() still reports it and the statement before
            // the comment ends properly.
            while (at_ < source_.size() && !atLineEnd())
                ++at_;
        } else if (c == u'(' && at_ + 1 < source_.size() && source_[at_ + 1] == u'*') {
            skipBlockComment();
        } else if (c == continuation) {
            // The statement goes on after the line end; blanks and a comment may come between.
            ++at_;
            while (at_ < source_.size() && (source_[at_] == u' ' || source_[at_] == u'\t'))
                ++at_;
            if (at_ < source_.size() && (source_[at_] == u'#' || QStringView(source_).mid(at_, 2) == u"--")) {
                while (at_ < source_.size() && !atLineEnd())
                    ++at_;
            }
            // A continuation mark at the very end of the source is accepted, as there is no line
            // end left to skip. Otherwise the line end is consumed here without a token, which is
            // what joins the two lines.
            if (at_ < source_.size()) {
                if (!atLineEnd())
                    throw ScriptError(QStringLiteral("\"\u00AC\" must end its line"), line_);
                consumeLineEnd();
            }
        } else {
            return;
        }
    }
}

Token Lexer::textLiteral()
{
    Token token{TokenKind::Text, QString(), NoResult{}, line_};
    token.text = QStringLiteral("");  // an empty literal is an empty text, never a null one
    ++at_;
    // Plain characters are not copied one at a time: runStart marks where the uncopied stretch
    // begins, and it is appended whole at an escape or at the closing quote.
    qsizetype runStart = at_;
    while (true) {
        if (at_ >= source_.size())
            throw ScriptError(QStringLiteral("a text that is never closed with \""), token.line);
        const QChar c = source_[at_];
        if (c == u'"') {
            token.text += QStringView(source_).mid(runStart, at_ - runStart);
            ++at_;
            return token;
        }
        if (c == u'\n' || c == u'\r') {
            // A raw line end belongs to the text; only the line count moves on.
            if (c == u'\n' || at_ + 1 >= source_.size() || source_[at_ + 1] != u'\n')
                ++line_;
            ++at_;
        } else if (c == u'\\') {
            token.text += QStringView(source_).mid(runStart, at_ - runStart);
            if (at_ + 1 >= source_.size())
                throw ScriptError(QStringLiteral("a text that is never closed with \""), token.line);
            const QChar escaped = source_[at_ + 1];
            if (escaped == u'"' || escaped == u'\\')
                token.text += escaped;
            else if (escaped == u'n')
                token.text += u'\n';
            else if (escaped == u'r')
                token.text += u'\r';
            else if (escaped == u't')
                token.text += u'\t';
            else
                throw ScriptError(QStringLiteral("unknown escape \"\\%1\" in a text").arg(escaped), line_);
            // Skips the backslash and the character it escapes, then starts a new stretch. Without
            // this, an escaped quote would be seen again on the next pass and end the text.
            at_ += 2;
            runStart = at_;
        } else {
            ++at_;
        }
    }
}

Token Lexer::number()
{
    const qsizetype start = at_;
    while (at_ < source_.size() && isDigit(source_[at_]))
        ++at_;
    // The dot belongs to the number only when a digit follows it. A number may also begin here, as
    // in ".5", where the loop above finds no digits.
    if (at_ + 1 < source_.size() && source_[at_] == u'.' && isDigit(source_[at_ + 1])) {
        ++at_;
        while (at_ < source_.size() && isDigit(source_[at_]))
            ++at_;
    }
    if (at_ < source_.size() && (source_[at_] == u'e' || source_[at_] == u'E')) {
        // The exponent is looked at through a separate position, and at_ moves only once a digit
        // is certain. "1.5e-3" is taken whole, while "2e" stops after the 2 and leaves the "e" to
        // be refused below.
        qsizetype exponent = at_ + 1;
        if (exponent < source_.size() && (source_[exponent] == u'+' || source_[exponent] == u'-'))
            ++exponent;
        if (exponent < source_.size() && isDigit(source_[exponent])) {
            at_ = exponent;
            while (at_ < source_.size() && isDigit(source_[at_]))
                ++at_;
        }
    }
    const QStringView written = QStringView(source_).mid(start, at_ - start);
    // Without this, "12px" would split silently into the number 12 and the word px.
    if (at_ < source_.size() && isWordPart(source_[at_]))
        throw ScriptError(QStringLiteral("a number run into a word"), line_);
    std::optional<Value> value = readNumber(written);
    if (!value)
        throw ScriptError(QStringLiteral("the number %1 is too large").arg(written), line_);
    return {TokenKind::Number, written.toString(), *value, line_};
}

Token Lexer::next()
{
    skipBlanksAndComments();
    // The position no longer moves at the end, so further calls keep giving EndOfInput. A last
    // line without a line end gets no EndOfLine before it.
    if (at_ >= source_.size())
        return {TokenKind::EndOfInput, QString(), NoResult{}, line_};
    const QChar c = source_[at_];
    if (atLineEnd()) {
        // The token is built before the line end is consumed, so it carries the number of the line
        // it ends and not of the next one.
        Token token{TokenKind::EndOfLine, QString(), NoResult{}, line_};
        consumeLineEnd();
        return token;
    }
    if (c == u'"')
        return textLiteral();
    if (isDigit(c) || (c == u'.' && at_ + 1 < source_.size() && isDigit(source_[at_ + 1])))
        return number();
    if (isWordStart(c)) {
        const qsizetype start = at_;
        while (at_ < source_.size() && isWordPart(source_[at_]))
            ++at_;
        return {TokenKind::Word, source_.mid(start, at_ - start), NoResult{}, line_};
    }
    if ((c == u'<' || c == u'>') && at_ + 1 < source_.size() && source_[at_ + 1] == u'=') {
        at_ += 2;
        // The two-character spellings become the single symbols, so the parser has one form to
        // compare with.
        return {TokenKind::Symbol, c == u'<' ? QStringLiteral("≤") : QStringLiteral("≥"), NoResult{}, line_};
    }
    static const QString symbols = QStringLiteral("()&+-*/=<>≠≤≥");
    // Comments were skipped first, so a "-" arriving here is never the start of "--", nor a "("
    // the start of "(*". Two minus signs in a row therefore cannot be written without a blank
    // between them.
    if (symbols.contains(c)) {
        ++at_;
        return {TokenKind::Symbol, QString(c), NoResult{}, line_};
    }
    throw ScriptError(QStringLiteral("unexpected character \"%1\"").arg(c), line_);
}

}  // namespace platform::script
