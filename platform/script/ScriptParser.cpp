// The recursive-descent parser: statements, tell blocks, commands and expressions by precedence.
#include "platform/script/ScriptParser.h"

#include "platform/script/ScriptLexer.h"

#include <deque>

namespace platform::script {
namespace {

// Builds the syntax tree by recursive descent straight from the token stream, with no separate
// token list and no backtracking. parseScript creates one Parser, whose block() reads lines,
// statement() picks a form by its first word, and expression() tries a command before going down
// the precedence levels from comparison() to primary(). Tokens come through peek() and take(),
// which share one lookahead queue, so a method may test what comes next and leave it for its
// caller. The enclosing tell block decides which command words count, through application_. Each
// syntax error goes through fail(), which throws and so ends the whole parse.
enum class Application { None, ImageEvents, Finder };

// Words that never name a variable.
bool isReserved(const Token& token)
{
    // Command words such as "launch", "delete" and "open" are absent on purpose of the grammar:
    // they stay usable as names, so "set launch to 1" parses even inside a tell block. Adding a
    // word here takes it away from scripts as a variable, both as a target and as a value.
    static const char* const reserved[] = {"set", "to",  "return", "tell",  "end", "application", "as",
                                           "div", "mod", "true",   "false", "is",  "not"};
    for (const char* word : reserved) {
        if (token.isWord(word))
            return true;
    }
    return false;
}

class Parser {
public:
    // The lexer keeps a reference to source, not a copy, so the string must outlive the parser.
    explicit Parser(const QString& source) : lexer_(source) {}

    Program script()
    {
        Program program = block(/*insideTell=*/false);
        if (peek().kind != TokenKind::EndOfInput)
            fail(QStringLiteral("\"end\" without a \"tell\""));
        return program;
    }

private:
    // Counts one level of nesting for as long as it lives.
    class Nesting {
    public:
        explicit Nesting(Parser& parser) : parser_(parser)
        {
            // Exactly maximumNesting levels are allowed. The outermost expression already counts
            // as one, so outside a tell block 199 parentheses around a value pass and 200 fail.
            if (++parser_.depth_ > maximumNesting)
                parser_.fail(QStringLiteral("nested more than %1 levels deep").arg(maximumNesting));
        }
        ~Nesting() { --parser_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& parser_;
    };

    // The reference stays valid while further tokens are queued, because a deque's push_back moves
    // no elements, so a caller may hold peek() across peek(1). It dangles once take() removes that
    // token; callers copy the line or text they need first.
    const Token& peek(std::size_t ahead = 0)
    {
        while (lookahead_.size() <= ahead)
            lookahead_.push_back(lexer_.next());
        return lookahead_[ahead];
    }

    Token take()
    {
        // Fills the queue when it is empty, since front() needs an element.
        peek();
        Token token = std::move(lookahead_.front());
        lookahead_.pop_front();
        return token;
    }

    // The error carries the line of the next untaken token. Checks therefore run before take(), so
    // that the message names the line of the offending token and not of the one after it.
    [[noreturn]] void fail(const QString& what) { throw ScriptError(what, peek().line); }

    QString describe(const Token& token)
    {
        switch (token.kind) {
        case TokenKind::EndOfLine:
            return QStringLiteral("the end of the line");
        case TokenKind::EndOfInput:
            return QStringLiteral("the end of the script");
        case TokenKind::Text:
            return QStringLiteral("a text");
        default:
            return QStringLiteral("\"%1\"").arg(token.text);
        }
    }

    void expectWord(const char* keyword)
    {
        if (!peek().isWord(keyword))
            fail(QStringLiteral("expected \"%1\" but found %2").arg(QLatin1String(keyword), describe(peek())));
        take();
    }

    void expectSymbol(QStringView symbol)
    {
        if (!peek().isSymbol(symbol))
            fail(QStringLiteral("expected \"%1\" but found %2").arg(symbol, describe(peek())));
        take();
    }

    void expectLineEnd()
    {
        // The end of input also ends a line, so the last line needs no line feed. It is left in
        // place for block() to see and stop at.
        if (peek().kind == TokenKind::EndOfInput)
            return;
        if (peek().kind != TokenKind::EndOfLine)
            fail(QStringLiteral("expected the end of the line but found %1").arg(describe(peek())));
        take();
    }

    QString variableName()
    {
        const Token& token = peek();
        if (token.kind != TokenKind::Word || isReserved(token))
            fail(QStringLiteral("expected a variable name but found %1").arg(describe(token)));
        // Lower case makes "Photo" and "photo" one variable; primary() folds references the same
        // way, and the two must agree.
        return take().text.toLower();
    }

    ExpressionPointer node(int line, decltype(Expression::node) content)
    {
        // Every tree node for an expression is made here, which is what makes the count complete.
        // Nodes created elsewhere would escape the limit.
        if (++nodes_ > maximumNodes)
            fail(QStringLiteral("the script holds more than %1 expressions").arg(maximumNodes));
        return std::make_unique<Expression>(Expression{line, std::move(content)});
    }

    // Lines up to the end of the input or, inside a tell block, up to its "end".
    std::vector<Statement> block(bool insideTell)
    {
        std::vector<Statement> statements;
        while (true) {
            const Token& token = peek();
            if (token.kind == TokenKind::EndOfInput)
                return statements;
            if (token.kind == TokenKind::EndOfLine) {
                take();
                continue;
            }
            // Must come before statement(), which would reject the reserved word "end" as a value.
            // The word is left untaken: tell() consumes it together with an optional "tell".
            if (token.isWord("end")) {
                if (!insideTell)
                    fail(QStringLiteral("\"end\" without a \"tell\""));
                return statements;
            }
            statements.push_back(statement());
            expectLineEnd();
        }
    }

    Statement statement()
    {
        const int line = peek().line;
        if (peek().isWord("set")) {
            take();
            QString name = variableName();
            expectWord("to");
            return {line, SetStatement{std::move(name), expression()}};
        }
        if (peek().isWord("return")) {
            take();
            // A bare "return" has to be recognised before expression() is called, as that fails at
            // a line's end. The statement then holds a null value.
            if (peek().kind == TokenKind::EndOfLine || peek().kind == TokenKind::EndOfInput)
                return {line, ReturnStatement{}};
            return {line, ReturnStatement{expression()}};
        }
        if (peek().isWord("tell"))
            return tell();
        return {line, ExpressionStatement{expression()}};
    }

    Statement tell()
    {
        // The caller has already checked that the next word is "tell", so it is taken unseen.
        const int line = take().line;
        expectWord("application");
        if (peek().kind != TokenKind::Text)
            fail(QStringLiteral("expected the application's name as a text but found %1").arg(describe(peek())));
        const QString name = peek().text;
        Application application = Application::None;
        if (name.compare(QStringLiteral("Image Events"), Qt::CaseInsensitive) == 0)
            application = Application::ImageEvents;
        else if (name.compare(QStringLiteral("Finder"), Qt::CaseInsensitive) == 0)
            application = Application::Finder;
        else
            fail(QStringLiteral("no application \"%1\" can be told anything").arg(name));
        // Taken only after the name has been accepted, so an unknown application is reported on
        // the line of its name.
        take();

        // Tell blocks recurse through statement() and block() without passing through
        // expression(), so they need a level of their own.
        const Nesting nesting(*this);
        // The body is parsed with the inner application's commands alone; a Finder block inside an
        // Image Events block does not know "scale". The outer one is put back after the body, so
        // that the lines after "end" regain it. An error skips that step, but it also discards the
        // parser.
        const Application outer = std::exchange(application_, application);
        TellBlock block{name, {}};
        if (peek().isWord("to")) {
            // The one-line form: tell application "Finder" to delete POSIX file "/x"
            take();
            // The body is a single statement with no line end taken here; the block() that called
            // statement() expects it. That statement may be another one-line tell.
            block.body.push_back(statement());
        } else {
            expectLineEnd();
            // The local variable hides the method of the same name, hence this->.
            block.body = this->block(/*insideTell=*/true);
            expectWord("end");
            if (peek().isWord("tell"))
                take();
        }
        application_ = outer;
        return {line, std::move(block)};
    }

    ExpressionPointer expression()
    {
        const Nesting nesting(*this);
        // Commands go first because primary() would read their words as variables. As only
        // expression() looks for them, a command after an operator needs parentheses: "a" & (do
        // shell script "b").
        if (ExpressionPointer command = commandIfAny())
            return command;
        return comparison();
    }

    ExpressionPointer commandOperand(int line, CommandKind kind, QString variable = {})
    {
        // The operand is a full expression, so a command takes everything to its right: in do
        // shell script "ls " & folder the shell gets the joined text. It also lets one command be
        // the operand of another.
        ExpressionPointer operand = expression();
        return node(line, Command{kind, std::move(variable), std::move(operand)});
    }

    // A command at the start of an expression, or null when none begins here.
    ExpressionPointer commandIfAny()
    {
        const Token& first = peek();
        const int line = first.line;
        // Two words are checked before either is taken, so a variable called "do" still works on
        // its own.
        if (first.isWord("do") && peek(1).isWord("shell")) {
            take();
            take();
            expectWord("script");
            return commandOperand(line, CommandKind::DoShellScript);
        }
        // Tested ahead of the Image Events "open". Otherwise, inside such a block, open location
        // "x" would become opening an image held in a variable named "location", and fail at the
        // text.
        if (first.isWord("open") && peek(1).isWord("location")) {
            take();
            take();
            return commandOperand(line, CommandKind::OpenLocation);
        }
        if (application_ == Application::ImageEvents) {
            if (first.isWord("launch")) {
                take();
                // Launch has no operand, so nothing more is read; anything but the end of the line
                // after it fails in the caller.
                return node(line, Command{CommandKind::Launch, {}, nullptr});
            }
            if (first.isWord("open")) {
                take();
                return commandOperand(line, CommandKind::OpenImage);
            }
            if (first.isWord("close")) {
                take();
                return commandOperand(line, CommandKind::CloseImage);
            }
            if (first.isWord("scale")) {
                take();
                QString image = variableName();
                expectWord("to");
                expectWord("size");
                return commandOperand(line, CommandKind::ScaleImage, std::move(image));
            }
            if (first.isWord("save")) {
                take();
                QString image = variableName();
                expectWord("as");
                // Checked by hand rather than with expectWord, to give a message saying that JPEG
                // is the one format accepted.
                if (!peek().isWord("jpeg"))
                    fail(QStringLiteral("an image is saved \"as JPEG\", found %1").arg(describe(peek())));
                take();
                expectWord("in");
                return commandOperand(line, CommandKind::SaveImage, std::move(image));
            }
        }
        if (application_ == Application::Finder && first.isWord("delete")) {
            take();
            // delete POSIX file EXPR, or the same in parentheses.
            const bool parenthesised = peek().isSymbol(u"(");
            // This parenthesis encloses the words "POSIX file" as well, which no expression can
            // start with as a pair, so it cannot be left to primary(). Its closing partner is
            // required only if it was opened.
            if (parenthesised)
                take();
            expectWord("posix");
            expectWord("file");
            ExpressionPointer item = expression();
            if (parenthesised)
                expectSymbol(u")");
            return node(line, Command{CommandKind::DeleteItem, {}, std::move(item)});
        }
        return nullptr;
    }

    std::optional<Operator> comparisonOperator()
    {
        const Token& token = peek();
        if (token.isWord("is")) {
            // "is" alone means equal, so "is not" has to be looked for before settling on that.
            // The token reference is stale from here on, so the next word is peeked anew.
            take();
            if (peek().isWord("not")) {
                take();
                return Operator::NotEqual;
            }
            return Operator::Equal;
        }
        static const std::pair<const char16_t*, Operator> symbols[] = {
            {u"=", Operator::Equal},       {u"≠", Operator::NotEqual}, {u"<", Operator::Less},
            {u"≤", Operator::LessOrEqual}, {u">", Operator::Greater},  {u"≥", Operator::GreaterOrEqual},
        };
        for (const auto& [symbol, op] : symbols) {
            if (token.isSymbol(symbol)) {
                take();
                return op;
            }
        }
        return std::nullopt;
    }

    // One precedence level: operands from next, joined by the operators that recognise accepts.
    template <typename Next, typename Recognise>
    ExpressionPointer chain(Next next, Recognise recognise)
    {
        // Taken before the first operand is parsed, so the node carries the line on which the
        // whole chain starts.
        const int line = peek().line;
        ExpressionPointer first = (this->*next)();
        // An operator is consumed only if this level accepts it; any other stays queued for a
        // looser level. In 1 + 2 * 3, product() takes "*" and returns 2 * 3 as one operand, and
        // sum() joins it to 1. A lone operand passes up without a node of its own.
        std::optional<Operator> op = recognise();
        if (!op)
            return first;
        OperatorChain joined{std::move(first), {}};
        while (op) {
            joined.rest.emplace_back(*op, (this->*next)());
            op = recognise();
        }
        return node(line, std::move(joined));
    }

    // An operator spelled as a symbol ("&", "+") or a word ("div", "mod"), taken when next.
    std::optional<Operator> symbolOperator(std::initializer_list<std::pair<const char16_t*, Operator>> accepted)
    {
        for (const auto& [spelling, op] : accepted) {
            const Token& token = peek();
            // "div" and "mod" arrive as words, not symbols, so both kinds are tried. The kind is
            // checked so that a quoted "div" is not taken for the operator.
            const bool isWord = token.kind == TokenKind::Word && token.text.compare(spelling, Qt::CaseInsensitive) == 0;
            if (token.isSymbol(spelling) || isWord) {
                take();
                return op;
            }
        }
        return std::nullopt;
    }

    ExpressionPointer comparison()
    {
        return chain(&Parser::concatenation, [this] { return comparisonOperator(); });
    }

    ExpressionPointer concatenation()
    {
        // "&" binds looser than arithmetic but tighter than comparison: "n" & 1 + 2 = x groups as
        // ("n" & (1 + 2)) = x.
        return chain(&Parser::sum, [this] { return symbolOperator({{u"&", Operator::Concatenate}}); });
    }

    ExpressionPointer sum()
    {
        return chain(&Parser::product, [this] {
            return symbolOperator({{u"+", Operator::Add}, {u"-", Operator::Subtract}});
        });
    }

    ExpressionPointer product()
    {
        return chain(&Parser::coercion, [this] {
            return symbolOperator({{u"*", Operator::Multiply},
                                   {u"/", Operator::Divide},
                                   {u"div", Operator::Div},
                                   {u"mod", Operator::Mod}});
        });
    }

    ExpressionPointer coercion()
    {
        const int line = peek().line;
        // Coercion binds tighter than "*" and looser than a sign, so -x as text coerces the
        // negated value, and 2 * y as integer coerces y alone.
        ExpressionPointer operand = unary();
        if (!peek().isWord("as"))
            return operand;
        Coercion coerced{std::move(operand), {}};
        // Repeated "as" extends one list instead of wrapping nodes, so a long run adds no depth.
        // The classes keep source order, the order they are to be applied in.
        while (peek().isWord("as")) {
            take();
            if (peek().isWord("text") || peek().isWord("string"))
                coerced.classes.push_back(ValueClass::Text);
            else if (peek().isWord("integer"))
                coerced.classes.push_back(ValueClass::Integer);
            else if (peek().isWord("real"))
                coerced.classes.push_back(ValueClass::Real);
            else
                fail(QStringLiteral("expected \"text\", \"integer\" or \"real\" after \"as\" but found %1")
                         .arg(describe(peek())));
            take();
        }
        return node(line, std::move(coerced));
    }

    ExpressionPointer unary()
    {
        const int line = peek().line;
        if (peek().isSymbol(u"-") || peek().isSymbol(u"+")) {
            const bool minus = take().isSymbol(u"-");
            // Signs recurse directly into unary(), bypassing the count in expression(), so each
            // one is counted here.
            const Nesting nesting(*this);
            ExpressionPointer operand = unary();
            // A plus leaves no trace in the tree: its operand is returned as it is, with no node.
            if (!minus)
                return operand;
            return node(line, Negation{std::move(operand)});
        }
        return primary();
    }

    ExpressionPointer primary()
    {
        const Token& token = peek();
        // Copied now because each take() below destroys the token that the reference points to.
        const int line = token.line;
        switch (token.kind) {
        case TokenKind::Number:
            return node(line, Literal{take().number});
        case TokenKind::Text:
            return node(line, Literal{take().text});
        case TokenKind::Symbol:
            if (token.isSymbol(u"(")) {
                take();
                // Going back to expression() allows anything inside parentheses, commands and
                // comparisons included. Grouping shows only in the tree's shape, since no node is
                // added for it.
                ExpressionPointer inner = expression();
                expectSymbol(u")");
                return inner;
            }
            break;
        case TokenKind::Word:
            if (token.isWord("true") || token.isWord("false"))
                return node(line, Literal{take().isWord("true")});
            if (!isReserved(token))
                return node(line, VariableReference{take().text.toLower()});
            break;
        default:
            break;
        }
        // Reached only with nothing taken, so token still refers to the front of the queue.
        fail(QStringLiteral("expected a value but found %1").arg(describe(token)));
    }

    Lexer lexer_;
    // Tokens read from the lexer but not yet taken, oldest first.
    std::deque<Token> lookahead_;
    // The application of the innermost tell block being parsed; None outside all of them.
    Application application_ = Application::None;
    // Changed only by Nesting, so that it falls again on every way out of a level.
    int depth_ = 0;
    // Only grows: it counts nodes for the whole script, not for one statement.
    qsizetype nodes_ = 0;
};

}  // namespace

Program parseScript(const QString& source)
{
    // A fresh parser for each call, as its queue and counters belong to a single source.
    return Parser(source).script();
}

}  // namespace platform::script
