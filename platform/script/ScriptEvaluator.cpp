// The evaluator: walks the syntax tree, keeping the variables and the images Image Events has
// open for the length of one run.
#include "platform/script/ScriptEvaluator.h"

#include "platform/script/ScriptCommands.h"

#include <QHash>

#include <optional>

namespace platform::script {
namespace {

// One entry for each successful "open". Entries are marked closed but never removed, because an
// ImageReference held in a variable is just an index into this list and has to keep meaning the
// same image.
struct OpenedImage {
    QString path;
    QString format;                    // as the image tool names it: "jpeg", "png", ...
    std::optional<qint64> longerSide;  // set by "scale", used by "save"
    bool open = true;
};

// Runs one program. The runStatement overloads leave each statement's value in result_, and the
// evaluateNode overloads compute expressions by calling back into evaluate, which gives errors
// their line. Variables and images belong to the object, so an Evaluator must serve a single run:
// a second one would start with the first one's variables and perhaps with returned_ already set.
class Evaluator {
public:
    Value run(const Program& program)
    {
        runBlock(program);
        return result_;
    }

private:
    void runBlock(const std::vector<Statement>& statements)
    {
        for (const Statement& statement : statements) {
            // Tested before each statement because "return" may sit inside a tell block. The inner
            // runBlock stops first, then the enclosing one sees the same flag and stops too,
            // leaving result_ as the return set it.
            if (returned_)
                return;
            std::visit([&](const auto& node) { runStatement(statement.line, node); }, statement.node);
        }
    }

    void runStatement(int line, const SetStatement& set)
    {
        Value value = evaluate(*set.value);
        // Storing "no result" would only move the failure to wherever the variable is next read,
        // so it is refused here, with the statement's own line since this throw happens outside
        // evaluate.
        if (std::holds_alternative<NoResult>(value))
            throw ScriptError(QStringLiteral("the command gives no value to set %1 to").arg(set.name), line);
        variables_.insert(set.name, value);
        // An assignment is also a result: a script whose last statement is "set x to 5" gives 5.
        // The value is moved only after the variable has its copy.
        result_ = std::move(value);
    }

    void runStatement(int, const ReturnStatement& statement)
    {
        // A bare "return" clears the result of earlier statements instead of letting it through.
        result_ = statement.value ? evaluate(*statement.value) : Value(NoResult{});
        returned_ = true;
    }

    void runStatement(int, const ExpressionStatement& statement) { result_ = evaluate(*statement.value); }

    // A tell block opens no scope of its own: variables set inside it, and images opened there,
    // stay usable after its end. The application plays no part here, as the commands in the body
    // already carry their kind.
    void runStatement(int, const TellBlock& block) { runBlock(block.body); }

    Value evaluate(const Expression& expression)
    {
        try {
            return std::visit([&](const auto& node) { return evaluateNode(node); }, expression.node);
        } catch (const ScriptError& error) {
            // The innermost expression that sees the error gives it a line; the outer calls find a
            // line above 0 and pass the error on unchanged. For an expression spread over several
            // lines, the message thus names the part that failed and not the start of the whole.
            if (error.line() > 0)
                throw;
            throw ScriptError(error.message(), expression.line);
        }
    }

    Value evaluateNode(const Literal& literal) { return literal.value; }

    Value evaluateNode(const VariableReference& reference)
    {
        const auto found = variables_.constFind(reference.name);
        if (found == variables_.constEnd())
            throw ScriptError(QStringLiteral("the variable %1 is not defined").arg(reference.name));
        return *found;
    }

    Value evaluateNode(const Negation& negation) { return negate(evaluate(*negation.operand)); }

    Value evaluateNode(const OperatorChain& chain)
    {
        Value value = evaluate(*chain.first);
        // Operators apply from left to right: 10 - 4 - 3 goes from 10 to 6 to 3. Every operand is
        // evaluated, with its side effects, since nothing here cuts a chain short.
        for (const auto& [op, operand] : chain.rest)
            value = applyOperator(op, value, evaluate(*operand));
        return value;
    }

    Value evaluateNode(const Coercion& coercion)
    {
        Value value = evaluate(*coercion.operand);
        // Several coercions apply in the order written, each to the outcome of the one before.
        for (const ValueClass target : coercion.classes)
            value = coerce(value, target);
        return value;
    }

    QString textOperand(const Command& command)
    {
        return std::get<QString>(coerce(evaluate(*command.operand), ValueClass::Text));
    }

    // The index of the open image the variable holds. Commands keep this index, never a reference
    // into images_, while they evaluate a further expression: one that opens another image grows
    // the list and moves every entry.
    std::size_t imageIndex(const QString& variable)
    {
        const auto found = variables_.constFind(variable);
        if (found == variables_.constEnd())
            throw ScriptError(QStringLiteral("the variable %1 is not defined").arg(variable));
        // The pointer refers into variables_, so the index is copied out before anything else is
        // evaluated; a "set" could rearrange the table.
        const ImageReference* reference = std::get_if<ImageReference>(&*found);
        if (reference == nullptr)
            throw ScriptError(QStringLiteral("%1 is not an image").arg(variable));
        const auto index = static_cast<std::size_t>(reference->index);
        stillOpenImage(index, variable);
        return index;
    }

    // The image at index, which must still be open: an operand may have closed it.
    OpenedImage& stillOpenImage(std::size_t index, const QString& variable)
    {
        OpenedImage& opened = images_[index];
        if (!opened.open)
            throw ScriptError(QStringLiteral("the image %1 has been closed").arg(variable));
        return opened;
    }

    void closeImages(const Value& which)
    {
        if (const ImageReference* reference = std::get_if<ImageReference>(&which)) {
            // The index needs no range check: references are made only by "open", and the list
            // never shrinks.
            images_[static_cast<std::size_t>(reference->index)].open = false;
            return;
        }
        // An image named by the path it was opened from.
        const QString path = std::get<QString>(coerce(which, ValueClass::Text));
        bool closed = false;
        // The same path may have been opened more than once; this closes all of its open entries.
        // Entries closed earlier do not count, so closing a path a second time is an error.
        for (OpenedImage& opened : images_) {
            if (opened.open && opened.path == path) {
                opened.open = false;
                closed = true;
            }
        }
        if (!closed)
            throw ScriptError(QStringLiteral("close: no image open from \"%1\"").arg(path));
    }

    Value evaluateNode(const Command& command)
    {
        switch (command.kind) {
        case CommandKind::DoShellScript:
            return doShellScript(textOperand(command));
        case CommandKind::OpenLocation:
            openLocation(textOperand(command));
            return NoResult{};
        // Launching needs no work, as the image tool is started afresh for each open and save.
        case CommandKind::Launch:
            return NoResult{};
        case CommandKind::OpenImage: {
            const QString path = textOperand(command);
            checkImageFile(path);
            // Both checks throw before anything is appended, so a failed "open" leaves the list as
            // it was. The first image gets index 0, the next 1.
            images_.push_back({path, imageFormat(path), std::nullopt, true});
            return ImageReference{static_cast<qsizetype>(images_.size() - 1)};
        }
        case CommandKind::ScaleImage: {
            const std::size_t index = imageIndex(command.variable);
            const qint64 size = std::get<qint64>(coerce(evaluate(*command.operand), ValueClass::Integer));
            if (size < 1)
                throw ScriptError(QStringLiteral("scale: a size of %1 pixels").arg(size));
            // Nothing is scaled yet: the size is only noted for "save", so a second "scale" before
            // saving replaces the first. The image is looked up again because evaluating the size
            // may have opened or closed images.
            stillOpenImage(index, command.variable).longerSide = size;
            return NoResult{};
        }
        case CommandKind::SaveImage: {
            const std::size_t index = imageIndex(command.variable);
            const QString destination = textOperand(command);
            // Holding a reference is fine from here on, because no further expression is evaluated
            // before the command ends.
            const OpenedImage& opened = stillOpenImage(index, command.variable);
            if (!opened.longerSide)
                throw ScriptError(QStringLiteral("save: the image tool writes scaled images only; scale %1 first")
                                      .arg(command.variable));
            if (destination.isEmpty())
                throw ScriptError(QStringLiteral("save: an empty path"));
            // The tool writes the source's format: a PNG saved "as JPEG" would be a PNG file.
            if (opened.format.compare(QStringLiteral("jpeg"), Qt::CaseInsensitive) != 0)
                throw ScriptError(QStringLiteral("save: the image is %1, and only a JPEG image is saved as JPEG")
                                      .arg(opened.format));
            saveScaledImage(opened.path, *opened.longerSide, destination);
            return NoResult{};
        }
        case CommandKind::CloseImage:
            closeImages(evaluate(*command.operand));
            return NoResult{};
        case CommandKind::DeleteItem:
            moveItemToTrash(textOperand(command));
            return NoResult{};
        }
        // Every case above returns or throws, so this is reached only by a kind that has no case.
        return NoResult{};
    }

    QHash<QString, Value> variables_;
    std::vector<OpenedImage> images_;
    Value result_ = NoResult{};
    bool returned_ = false;
};

}  // namespace

Value evaluateProgram(const Program& program)
{
    return Evaluator().run(program);
}

}  // namespace platform::script
